// The panel "Mots-clés": the library's word catalogue, grouped by family, the
// words of the extended language a family of their own, shown when it is on;
// and the words offered by completion.
#pragma once

#include <QStandardItemModel>
#include <QStringList>

namespace atelier {

class TKeywordModel : public QStandardItemModel {
  Q_OBJECT

public:
  enum Column { WordColumn, DescriptionColumn, ExampleColumn, ColumnCount };
  static constexpr int WordRole = Qt::UserRole + 1; // the keyword of a row; empty for a family

  // With Extended, the words of the extended language too.
  explicit TKeywordModel(bool extended = false, QObject* parent = nullptr);
  void SetExtended(bool extended);

  // The keyword of a row, or an empty text for a family's row.
  QString WordAt(const QModelIndex& index) const;

  // The family of the extended words.
  static QString ExtendedFamilyName();

  // The words offered by completion: the keywords written with letters
  // (operators of signs are quicker typed than chosen), the extended words
  // with Extended, then Names.
  static QStringList CompletionWords(const std::vector<QString>& names, bool extended = false);

private:
  void Build();
  QStandardItem* AddFamily(const QString& name);
  void AddWord(QStandardItem* family, const QString& word, int operands, const QString& description,
               const QString& example);
  bool FExtended;
};

} // namespace atelier
