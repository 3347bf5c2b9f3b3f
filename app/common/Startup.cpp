/*
 * Sets up two independent things for the process: Qt's French texts, through a translator owned by
 * the application, and glibc's allocator thresholds.
 */
#include "common/Startup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <malloc.h>

bool InstallFrenchQtTexts(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

void KeepFreedMemoryForReuse() {
  // An explicit value also stops glibc from adjusting this threshold by itself.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024); // larger blocks still come from and go back to the system
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  mallopt(M_TOP_PAD, 64 * 1024 * 1024);
}
