// The panel "Mots-clés": the library's catalogue grouped by family, and the
// words that completion offers.
#include <QRegularExpression>
#include <QTest>

#include <polonaise/KeywordCatalogue.h>

#include "KeywordModel.h"

using namespace atelier;

// Compares a two-level tree model, families at the root and their words beneath, with the lists
// exported by the polonaise library, and checks the flat word list offered to completion. The
// expected words are read from the library, while the French family names are written out here.
// Families() turns a model into plain values, so two models, or one model before and after a
// switch, compare in a single QCOMPARE.
class KeywordModelTest : public QObject {
  Q_OBJECT

private slots:
  void GroupsEveryKeywordByFamily();
  void OffersWordsAndNamesForCompletion();
  void ShowsTheExtendedWordsOnlyWhenTheLanguageIsOn();
  void OffersTheExtendedWordsForCompletionOnlyWhenOn();
};

namespace {

// The length is passed because a string_view need not end in a null character.
QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The words of each family, by its name.
QList<std::pair<QString, QStringList>> Families(const TKeywordModel& model) {
  // Holds copied strings and no QModelIndex, so a snapshot taken before SetExtended() can still be
  // compared once the rows have changed.
  QList<std::pair<QString, QStringList>> out;
  for (int f = 0; f < model.rowCount(); ++f) {
    const QModelIndex family = model.index(f, 0);
    QStringList words;
    for (int r = 0; r < model.rowCount(family); ++r) words << model.WordAt(model.index(r, 0, family));
    out.push_back({family.data().toString(), words});
  }
  return out;
}

} // namespace

void KeywordModelTest::GroupsEveryKeywordByFamily() {
  TKeywordModel model;
  const QStringList families = {"Arithmétique",          "Comparaisons", "Logique floue", "Fonctions transcendantes",
                                "Puissances et racines", "Factorielle"};
  // QCOMPARE leaves the function when it fails, so families[f] below stays within the list even if
  // the model has more rows.
  QCOMPARE(model.rowCount(), families.size());
  QStringList words;
  for (int f = 0; f < model.rowCount(); ++f) {
    const QModelIndex family = model.index(f, 0);
    QCOMPARE(family.data().toString(), families[f]);
    QCOMPARE(model.WordAt(family), QString()); // a family inserts nothing
    for (int r = 0; r < model.rowCount(family); ++r) {
      const QModelIndex word = model.index(r, TKeywordModel::WordColumn, family);
      // Asked through the example column, WordAt() still gives the row's word: the answer depends
      // on the row, not on the cell chosen.
      QCOMPARE(model.WordAt(model.index(r, TKeywordModel::ExampleColumn, family)), word.data().toString());
      QVERIFY(!model.index(r, TKeywordModel::DescriptionColumn, family).data().toString().isEmpty());
      QVERIFY(model.index(r, TKeywordModel::ExampleColumn, family).data().toString().contains(QStringLiteral(" → ")));
      words << word.data().toString();
    }
  }
  QStringList catalogue;
  for (const polonaise::TKeywordEntry& k : polonaise::KeywordCatalogue())
    catalogue << QString::fromUtf8(k.Word.data(), static_cast<qsizetype>(k.Word.size()));
  // Lists, not sets: a missing, repeated or moved word fails. This also requires the catalogue to
  // keep a family's words together, with the families in the order named above.
  QCOMPARE(words, catalogue);
  // Both lists could be decoded wrongly in the same way and still agree; a literal outside ASCII
  // rules that out.
  QVERIFY(words.contains(QStringLiteral("±")));
}

void KeywordModelTest::OffersWordsAndNamesForCompletion() {
  // "Exp" differs from the keyword exp only in case, so the keyword is offered and the name is
  // dropped; the other two names match no keyword.
  const QStringList words =
      TKeywordModel::CompletionWords({QStringLiteral("x"), QStringLiteral("Exp"), QStringLiteral("vitesse")});
  for (const char* w : {"exp", "hcos", "nsans", "abs", "x", "vitesse"}) QVERIFY2(words.contains(QLatin1String(w)), w);
  // Signs are not offered for completion. fromUtf8 is needed here because ± takes two bytes in
  // UTF-8, which QLatin1String would read as two characters.
  for (const char* w : {"+", "<=", "!", "±", "Exp"}) QVERIFY2(!words.contains(QString::fromUtf8(w)), w);
  QCOMPARE(words.count(QStringLiteral("x")), 1);
}

void KeywordModelTest::ShowsTheExtendedWordsOnlyWhenTheLanguageIsOn() {
  TKeywordModel model(true);
  const auto standard = Families(TKeywordModel(false));
  auto families = Families(model);
  // The language's families first, unchanged; then the extended words, in
  // the library's order, with its texts.
  QCOMPARE(families.size(), standard.size() + 1);
  QCOMPARE(families.mid(0, standard.size()), standard);
  QCOMPARE(families.back().first, TKeywordModel::ExtendedFamilyName());
  const QModelIndex family = model.index(model.rowCount() - 1, 0);
  QCOMPARE(model.WordAt(family), QString());
  const auto words = polonaise::ExtendedWords();
  // Checked before the loop so that words[r] cannot run past the library's list.
  QCOMPARE(model.rowCount(family), static_cast<int>(words.size()));
  for (int r = 0; r < model.rowCount(family); ++r) {
    const polonaise::TExtendedWord& w = words[static_cast<std::size_t>(r)];
    QCOMPARE(model.index(r, TKeywordModel::WordColumn, family).data().toString(), Utf8(w.Word));
    QCOMPARE(model.WordAt(model.index(r, TKeywordModel::ExampleColumn, family)), Utf8(w.Word));
    QCOMPARE(model.index(r, TKeywordModel::DescriptionColumn, family).data().toString(), Utf8(w.Description));
    QCOMPARE(model.index(r, TKeywordModel::ExampleColumn, family).data().toString(),
             Utf8(w.Example) + QStringLiteral(" → ") + Utf8(w.Result));
  }
  QVERIFY(
      model.index(0, 0, family).data(Qt::AccessibleTextRole).toString().startsWith(QStringLiteral("pi, 0 opérande :")));
  // Turned off and on again.
  model.SetExtended(false);
  QCOMPARE(Families(model), standard);
  model.SetExtended(true);
  // The snapshot dates from before the switch, so the family must come back once, in the same
  // place and with the same words.
  QCOMPARE(Families(model), families);
}

void KeywordModelTest::OffersTheExtendedWordsForCompletionOnlyWhenOn() {
  const std::vector<QString> names{QStringLiteral("x"), QStringLiteral("Min")};
  const QStringList on = TKeywordModel::CompletionWords(names, true);
  const QStringList off = TKeywordModel::CompletionWords(names, false);
  for (const char* w : {"pi", "e", "racine", "log2", "hypot", "dup", "si"}) {
    QVERIFY2(on.contains(QLatin1String(w)), w);
    QVERIFY2(!off.contains(QLatin1String(w)), w);
  }
  for (const char* w : {"exp", "nsans", "x"})
    QVERIFY2(on.contains(QLatin1String(w)) && off.contains(QLatin1String(w)), w);
  // A name spelt as an extended word is offered once: the word and the name are the same text.
  QCOMPARE(on.filter(QRegularExpression(QStringLiteral("^min$"), QRegularExpression::CaseInsensitiveOption)).size(), 1);
  // With the extended words off there is no min to clash with, so the user's name is offered in
  // its own spelling.
  QVERIFY(off.contains(QStringLiteral("Min")));
}

QTEST_MAIN(KeywordModelTest)
#include "KeywordModel_test.moc"
