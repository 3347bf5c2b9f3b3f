// The panel "Mots-clés": the library's keyword catalogue, grouped by family,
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

  // With Extended, the words of an extended vocabulary too (none yet).
  explicit TKeywordModel(bool extended = false, QObject* parent = nullptr);
  void SetExtended(bool extended);

  // The keyword of a row, or an empty text for a family's row.
  QString WordAt(const QModelIndex& index) const;

  // The words offered by completion: the keywords written with letters
  // (operators of signs are quicker typed than chosen), then Names.
  static QStringList CompletionWords(const std::vector<QString>& names, bool extended = false);

private:
  void Build();
  bool FExtended;
};

} // namespace atelier
