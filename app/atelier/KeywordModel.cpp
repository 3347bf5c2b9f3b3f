/*
 * Builds a two-level tree from the library's word catalogue: family rows at the top, their words
 * below. Build empties the model and fills it again through AddFamily and AddWord, at construction
 * and when the language option changes. CompletionWords reads the same catalogue on its own and
 * needs no model.
 */
#include "KeywordModel.h"

#include <polonaise/KeywordCatalogue.h>

namespace atelier {
namespace {

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString Example(std::string_view example, std::string_view result) {
  return Utf8(example) + QStringLiteral(" → ") + Utf8(result);
}

} // namespace

TKeywordModel::TKeywordModel(bool extended, QObject* parent) : QStandardItemModel(parent), FExtended(extended) {
  Build();
}

void TKeywordModel::SetExtended(bool extended) {
  // Rebuilding discards every item, and with them a view's selection and open families, so an
  // unchanged option does nothing.
  if (extended == FExtended) return;
  FExtended = extended;
  Build();
}

QString TKeywordModel::ExtendedFamilyName() {
  return Utf8(polonaise::FamilyName(polonaise::TKeywordFamily::ExtendedLanguage));
}

QStandardItem* TKeywordModel::AddFamily(const QString& name) {
  auto* family = new QStandardItem(name);
  QList<QStandardItem*> row{family, new QStandardItem(), new QStandardItem()};
  for (QStandardItem* item : row) item->setEditable(false);
  appendRow(row);
  // The model owns the item once its row is appended; the pointer holds until the next clear().
  return family;
}

void TKeywordModel::AddWord(QStandardItem* family, const QString& word, int operands, const QString& description,
                            const QString& example) {
  auto* wordItem = new QStandardItem(word);
  const QString tip = description + QStringLiteral("\nExemple : ") + example;
  QList<QStandardItem*> row{wordItem, new QStandardItem(description), new QStandardItem(example)};
  // All three cells carry the word, so WordAt answers from whichever column is clicked.
  for (QStandardItem* item : row) {
    item->setEditable(false);
    item->setToolTip(tip);
    item->setData(word, WordRole);
  }
  wordItem->setAccessibleText(QStringLiteral("%1, %2 opérande%3 : %4")
                                  .arg(word)
                                  .arg(operands)
                                  .arg(operands > 1 ? QStringLiteral("s") : QString())
                                  .arg(description));
  family->appendRow(row);
}

void TKeywordModel::Build() {
  // Also removes the header labels, which is why they are set again each time.
  clear();
  setHorizontalHeaderLabels({QStringLiteral("Mot-clé"), QStringLiteral("Description"), QStringLiteral("Exemple")});
  QStandardItem* family = nullptr;
  bool first = true;
  polonaise::TKeywordFamily current{};
  for (const polonaise::TKeywordEntry& k : polonaise::WordCatalogue()) {
    if (k.Language == polonaise::TWordLanguage::Extended && !FExtended) continue;
    // A family row starts whenever the family changes, so the catalogue must keep a family's words
    // together. The first flag is needed because the initial value of current may equal the first
    // family.
    if (first || k.Family != current) {
      current = k.Family;
      first = false;
      family = AddFamily(Utf8(polonaise::FamilyName(k.Family)));
    }
    AddWord(family, Utf8(k.Word), k.Operands, Utf8(k.Description), Example(k.Example, k.Result));
  }
}

QString TKeywordModel::WordAt(const QModelIndex& index) const { return index.data(WordRole).toString(); }

QStringList TKeywordModel::CompletionWords(const std::vector<QString>& names, bool extended) {
  QStringList words;
  for (const polonaise::TKeywordEntry& k : polonaise::WordCatalogue()) {
    const bool isExtended = k.Language == polonaise::TWordLanguage::Extended;
    if (isExtended && !extended) continue;
    const QString word = Utf8(k.Word);
    if (isExtended || word.front().isLetter()) words << word;
  }
  // Compared without regard to case: of the names "x" and "X", only the first is offered.
  for (const QString& name : names)
    if (!words.contains(name, Qt::CaseInsensitive)) words << name;
  return words;
}

} // namespace atelier
