/*
 * Turns the program's arguments into one TCommandLine, whose Mode tells the caller what to do.
 * Three passes run in order: a search for help and version, a test for --export before any "--",
 * and, only when exporting, a loop that sorts options from positional arguments. The collected
 * pieces are then checked one after another, and the first mistake ends the parse with Mode Usage
 * and a French message in Error. Nothing is printed or opened here; the help text is only
 * returned.
 */
#include "CommandLine.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

#include "frontend/Numbers.h"

#if POLONAISE_ATELIER_TRACE
#include "Export.h"
#endif

namespace atelier {
namespace {

// The options of --export that take a value, and the flags.
const QStringList ValueOptions = {QStringLiteral("--export"), QStringLiteral("--var"), QStringLiteral("--range"),
                                  QStringLiteral("--size")};
const QString CommaFlag = QStringLiteral("--decimal-comma");
// The language: the last of them wins.
const QString ExtendedFlag = QStringLiteral("--etendu"), StandardFlag = QStringLiteral("--standard");

// Fields other than Mode keep the defaults of the struct, so an export starts at 800 by 500, in
// the extended language and with the decimal point.
TCommandLine Mode(TCommandLine::TMode mode) {
  TCommandLine line;
  line.Mode = mode;
  return line;
}

// Starts from a new TCommandLine, so whatever an export had already collected is dropped and only
// the message reaches the caller.
TCommandLine Usage(const QString& message) {
  TCommandLine line = Mode(TCommandLine::TMode::Usage);
  line.Error = message;
  return line;
}

// The three texts go into a single arg call, which substitutes them together: a "%3" typed by the
// user inside the value is shown as typed instead of being replaced in turn.
TCommandLine Wrong(const QString& option, const QString& value, const QString& expected) {
  return Usage(QStringLiteral("%1 %2 : valeur incorrecte ; attendu : %3").arg(option, value, expected));
}

// Spaces around the number are dropped, so both halves of "0 : 5" can be read. Infinity and NaN
// are refused even when the reader accepts them, because the ends of a range must be finite and
// comparable.
std::optional<long double> Number(const QString& text, bool decimalComma) {
  long double value = 0;
  if (!frontend::TryReadValue(text.trimmed().toStdString(), decimalComma, value) || !std::isfinite(value))
    return std::nullopt;
  return value;
}

} // namespace

// Help and version win over every mistake and even over a pending value: "--export --help" gives
// Help, not a file named "--help".
TCommandLine ParseCommandLine(const QStringList& arguments) {
  // --help and --version anywhere before "--".
  for (const QString& arg : arguments) {
    if (arg == QLatin1String("--")) break;
    if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) return Mode(TCommandLine::TMode::Help);
    if (arg == QLatin1String("--version")) return Mode(TCommandLine::TMode::Version);
  }

  // Without --export the arguments are Qt's, for the window; the export's
  // own options alone are a mistake.
  const auto isOurs = [](const QString& arg) {
    // A value option matches alone or followed by "=", so "--range=0:1" is recognised and
    // "--ranges" is not. The flags match only as whole words.
    return arg == CommaFlag || arg == ExtendedFlag || arg == StandardFlag ||
           std::any_of(ValueOptions.begin(), ValueOptions.end(),
                       [&](const QString& o) { return arg == o || arg.startsWith(o + u'='); });
  };
  // Without a "--" this is the end of the list. Both searches below stop here, so an expression
  // written after "--" cannot switch the export on.
  const auto end = std::find(arguments.begin(), arguments.end(), QStringLiteral("--"));
  const bool exporting = std::any_of(arguments.begin(), end, [](const QString& arg) {
    return arg == QLatin1String("--export") || arg.startsWith(QLatin1String("--export="));
  });
  if (!exporting) {
    const auto ours = std::find_if(arguments.begin(), end, isOurs);
    // Only the part before the first "=" is named: "--range=0:1" is reported as "--range".
    if (ours != end) return Usage(QStringLiteral("%1 ne sert qu'avec --export").arg(ours->section(u'=', 0, 0)));
    // The default value means Mode Window. Arguments not known here pass without complaint, since
    // they may belong to Qt.
    return {};
  }

  TCommandLine line = Mode(TCommandLine::TMode::Export);
  QStringList positional;
  QString range, size;
  bool hasVariable = false, hasRange = false;
  // An index rather than an iterator over values, because an option may also consume the argument
  // after it.
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    if (arg == QLatin1String("--")) {
      // Everything after "--" is positional, whatever it begins with, and is added to the
      // positional arguments already met.
      positional += arguments.mid(i + 1);
      break;
    }
    if (arg == CommaFlag) {
      line.DecimalComma = true;
      continue;
    }
    if (arg == ExtendedFlag || arg == StandardFlag) {
      line.Extended = arg == ExtendedFlag;
      continue;
    }
    // Anything else beginning with "--" is an option; "-1 x *" or "-2" are
    // an expression and values.
    if (!arg.startsWith(QLatin1String("--"))) {
      positional << arg;
      continue;
    }
    QString option = arg, value;
    // The split is at the first "=", so "--export=a=b.png" gives the file "a=b.png". A flag
    // written with "=", such as "--standard=1", matches neither a flag nor a value option and ends
    // as an unknown option.
    if (const qsizetype equals = arg.indexOf(u'='); equals > 0) {
      option = arg.left(equals);
      value = arg.mid(equals + 1);
    } else if (ValueOptions.contains(option)) {
      if (i + 1 >= arguments.size()) return Usage(QStringLiteral("l'option %1 attend une valeur").arg(option));
      // The next argument is taken without looking at its first characters, which lets "--range
      // -10:10" work. Advancing i keeps the loop from reading it again as a positional argument.
      value = arguments[++i];
    }
    if (option == QLatin1String("--export")) {
      // A repeated option overwrites the earlier value; the last one counts. Values are only
      // stored in this loop and checked after it, since --decimal-comma may come after --range and
      // changes how its numbers are read.
      line.File = value;
    } else if (option == QLatin1String("--var")) {
      line.Variable = value;
      hasVariable = true;
    } else if (option == QLatin1String("--range")) {
      range = value;
      hasRange = true;
    } else if (option == QLatin1String("--size")) {
      size = value;
    } else {
      // Stricter than the window mode: while exporting, an unknown option stops the parse and is
      // quoted in full with its value.
      return Usage(QStringLiteral("option inconnue : %1").arg(arg));
    }
  }

  // The text after the last dot, in lower case, so "plot.SVG" passes. Without a dot, section
  // returns the whole name, which is why the test below also asks for a dot: a file called just
  // "png" is refused.
  const QString suffix = line.File.section(u'.', -1).toLower();
  if (!line.File.contains(u'.') || (suffix != QLatin1String("png") && suffix != QLatin1String("svg")))
    return Wrong(QStringLiteral("--export"), line.File, QStringLiteral("un fichier .svg ou .png"));
  if (positional.size() < 2)
    return Usage(QStringLiteral("--export attend l'expression et les noms de ses variables (puis leurs valeurs)"));
  if (positional.size() > 3) return Usage(QStringLiteral("argument inattendu : %1").arg(positional[3]));
  // The expression and the names are passed on as typed. Whether they compile, and whether
  // Variable is one of the names, is not checked in this function.
  line.Expression = positional[0];
  line.Names = positional[1];
  // Empty when there is no third positional argument; value() returns a default there, where
  // operator[] would be out of bounds.
  line.Values = positional.value(2);
  // The trimming serves the test only: Variable keeps its spaces as typed.
  if (!hasVariable || line.Variable.trimmed().isEmpty())
    return Usage(QStringLiteral("--export attend la variable à faire varier : --var NOM"));
  if (!hasRange) return Usage(QStringLiteral("--export attend l'intervalle : --range A:B"));
  // A:B, two numbers, A below B.
  const QStringList ends = range.split(u':');
  // Exactly two pieces are needed: "5" gives one and "1:2:3" gives three, and both leave the ends
  // empty, so they share the error message below.
  const auto from = ends.size() == 2 ? Number(ends[0], line.DecimalComma) : std::nullopt;
  const auto to = ends.size() == 2 ? Number(ends[1], line.DecimalComma) : std::nullopt;
  // Equal ends such as "3:3" are refused too, as the interval would have no width.
  if (!from || !to || !(*from < *to))
    return Wrong(QStringLiteral("--range"), range, QStringLiteral("A:B, deux nombres, A plus petit que B"));
#if POLONAISE_ATELIER_TRACE
  // Drawn as asked, or not at all.
  if (const QString refusal = trace::RangeRefusal({*from, *to}, line.DecimalComma); !refusal.isEmpty())
    return Usage(QStringLiteral("--range %1 : %2").arg(range, refusal));
#endif
  line.From = *from;
  line.To = *to;
  if (!size.isEmpty()) {
    // At most nine digits a side, so the largest number, 999999999, still fits an int and toInt
    // cannot overflow. Either the letter x or the sign × separates them. Being static, the pattern
    // is built once.
    static const QRegularExpression wxh(QStringLiteral("^([0-9]{1,9})[x×]([0-9]{1,9})$"));
    const QRegularExpressionMatch m = wxh.match(size);
    // Text that does not match gives 0 for both sides, which is below the minimum, so "12x" and
    // "5x5" meet the same error. The smallest size accepted is 100x80 and the largest 20000x20000.
    const int w = m.hasMatch() ? m.captured(1).toInt() : 0, h = m.hasMatch() ? m.captured(2).toInt() : 0;
    if (w < TCommandLine::MinWidth || h < TCommandLine::MinHeight || w > TCommandLine::MaxSide ||
        h > TCommandLine::MaxSide)
      return Wrong(QStringLiteral("--size"), size,
                   QStringLiteral("LxH en pixels, de %1x%2 à %3x%3")
                       .arg(TCommandLine::MinWidth)
                       .arg(TCommandLine::MinHeight)
                       .arg(TCommandLine::MaxSide));
    line.Width = w;
    line.Height = h;
  }
  return line;
}

// The option names, the default size and the exit codes are spelled out by hand in this text, so a
// change to the parser or to the defaults of TCommandLine has to be repeated here.
QString CommandLineHelp() {
  return QStringLiteral("Usage : polonaise-atelier [OPTIONS DE QT]\n"
                        "        polonaise-atelier --export FICHIER EXPRESSION NOMS [VALEURS] --var NOM --range A:B\n"
                        "                          [--size LxH] [--decimal-comma] [--etendu | --standard]\n"
                        "\n"
                        "Ouvre l'Atelier : une expression en notation polonaise inverse calculée à chaque\n"
                        "frappe, sa pile jeton par jeton, l'historique des calculs, le tracé et le tableau\n"
                        "de ses valeurs.\n"
                        "\n"
                        "Avec --export, dessine sans fenêtre (ni écran) le tracé de l'expression en\n"
                        "fonction d'une de ses variables, les autres à leurs valeurs, et quitte.\n"
                        "\n"
                        "Options :\n"
                        "  --export FICHIER  l'image à écrire : FICHIER.png ou FICHIER.svg\n"
                        "  --var NOM         la variable de l'axe horizontal, un des NOMS\n"
                        "  --range A:B       l'intervalle de la variable, A < B (par exemple -10:10)\n"
                        "  --size LxH        la taille de l'image en pixels (800x500 par défaut)\n"
                        "  --decimal-comma   VALEURS et A:B lus avec la virgule, étiquettes écrites avec\n"
                        "  --etendu          l'expression lue dans le langage étendu (pi, racine, min...),\n"
                        "                    comme dans la fenêtre par défaut ; c'est le choix par défaut\n"
                        "  --standard        l'expression lue dans le seul langage de la calculatrice\n"
                        "  --help            cette aide\n"
                        "  --version         la version\n"
                        "  --                la fin des options (pour une expression commençant par --)\n"
                        "\n"
                        "VALEURS : une valeur par nom, dans l'ordre ; celle de la variable tracée ne sert\n"
                        "pas (omise quand elle est le seul nom).\n"
                        "\n"
                        "Code de sortie : 0 réussite ; 1 échec (variable inconnue, expression fautive,\n"
                        "fichier impossible à écrire) ; 2 usage incorrect.\n"
                        "\n"
                        "Exemple : polonaise-atelier --export sinus.svg \"x sin x /\" x --var x --range -10:10\n"
                        "Voir aussi : man polonaise-atelier\n");
}

} // namespace atelier
