#include "KeywordModel.h"

#include <polonaise/KeywordCatalogue.h>

namespace atelier {
namespace {

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

TKeywordModel::TKeywordModel(bool extended, QObject* parent) : QStandardItemModel(parent), FExtended(extended) {
  Build();
}

void TKeywordModel::SetExtended(bool extended) {
  if (extended == FExtended) return;
  FExtended = extended;
  Build();
}

void TKeywordModel::Build() {
  clear();
  setHorizontalHeaderLabels({QStringLiteral("Mot-clé"), QStringLiteral("Description"), QStringLiteral("Exemple")});
  QStandardItem* family = nullptr;
  bool first = true;
  polonaise::TKeywordFamily current{};
  for (const polonaise::TKeywordEntry& k : polonaise::KeywordCatalogue()) {
    if (k.Extended && !FExtended) continue;
    if (first || k.Family != current) {
      current = k.Family;
      first = false;
      family = new QStandardItem(Utf8(polonaise::FamilyName(k.Family)));
      family->setEditable(false);
      QList<QStandardItem*> row{family, new QStandardItem(), new QStandardItem()};
      for (QStandardItem* item : row) item->setEditable(false);
      appendRow(row);
    }
    const QString word = Utf8(k.Word);
    const QString example = Utf8(k.Example) + QStringLiteral(" → ") + Utf8(k.Result);
    auto* wordItem = new QStandardItem(word);
    wordItem->setData(word, WordRole);
    const QString tip = Utf8(k.Description) + QStringLiteral("\nExemple : ") + example;
    QList<QStandardItem*> row{wordItem, new QStandardItem(Utf8(k.Description)), new QStandardItem(example)};
    for (QStandardItem* item : row) {
      item->setEditable(false);
      item->setToolTip(tip);
      item->setData(word, WordRole);
    }
    wordItem->setAccessibleText(QStringLiteral("%1, %2 opérande%3 : %4")
                                    .arg(word)
                                    .arg(k.Operands)
                                    .arg(k.Operands > 1 ? QStringLiteral("s") : QString())
                                    .arg(Utf8(k.Description)));
    family->appendRow(row);
  }
}

QString TKeywordModel::WordAt(const QModelIndex& index) const { return index.data(WordRole).toString(); }

QStringList TKeywordModel::CompletionWords(const std::vector<QString>& names, bool extended) {
  QStringList words;
  for (const polonaise::TKeywordEntry& k : polonaise::KeywordCatalogue()) {
    if (k.Extended && !extended) continue;
    const QString word = Utf8(k.Word);
    if (word.front().isLetter()) words << word;
  }
  for (const QString& name : names)
    if (!words.contains(name, Qt::CaseInsensitive)) words << name;
  return words;
}

} // namespace atelier
