/// \file
/// The words of the extended language, for code written before they joined
/// the keywords in one catalogue: KeywordCatalogue.h declares ExtendedWords().
#pragma once

#include <polonaise/KeywordCatalogue.h>
