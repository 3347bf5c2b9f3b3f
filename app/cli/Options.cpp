/*
 * Turns the command line into an Options value, or answers it at once with the help, the version
 * or a usage message. ParseOptions first scans the raw arguments for help, missing values and
 * repeated options, then lets CLI11 sort them, and last checks values and combinations itself. It
 * returns -1 when the run may go on and an exit status otherwise, and the helpers HelpOrVersion
 * and ReadGrid follow the same convention. When a check fails, the options may be partly filled
 * and must not be used.
 */
#include "Options.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <limits>
#include <string_view>

#include <CLI/CLI.hpp>

#include <polonaise/FloatingPointFault.h>
#include <polonaise/KeywordCatalogue.h>

#include "Evaluator.h"
#include "Io.h"
#include "frontend/Diagnostics.h"
#include "frontend/Numbers.h"

namespace cli {
namespace {

// UTF-8 bytes written as escapes. A literal is closed and reopened where a letter from a to f
// follows an escape, as in "\xC3\xA9" "e": a \x escape takes in every hexadecimal digit after it,
// and would otherwise swallow the letter.
constexpr char kHelp[] =
    "Usage : polonaise-cli [OPTIONS] EXPRESSION [NOMS [VALEURS]]\n"
    "        polonaise-cli [OPTIONS] -e EXPRESSION [-e EXPRESSION]... [NOMS [VALEURS]]\n"
    "        polonaise-cli [OPTIONS] --csv FICHIER EXPRESSION [NOMS]\n"
    "        polonaise-cli [OPTIONS] --table VAR=A:B:N EXPRESSION [NOMS [VALEURS]]\n"
    "        polonaise-cli [--etendu] --infixe EXPRESSION [NOMS]\n"
    "\n"
    "Calcule une expression en notation polonaise inverse.\n"
    "  EXPRESSION  jetons s\xC3\xA9par\xC3\xA9s par des blancs : nombres (12, -0.25, .5, 1E3),\n"
    "              noms de variables et op\xC3\xA9rateurs ;\n"
    "  NOMS        noms des variables, s\xC3\xA9par\xC3\xA9s par des blancs ;\n"
    "  VALEURS     leurs valeurs, dans le m\xC3\xAAme ordre.\n"
    "Avec NOMS et sans VALEURS, chaque ligne de l'entr\xC3\xA9"
    "e standard est une liste\n"
    "de valeurs (s\xC3\xA9par\xC3\xA9"
    "es par des blancs ou des tabulations) : l'expression est\n"
    "compil\xC3\xA9"
    "e une fois et chaque ligne donne aussit\xC3\xB4t une ligne de r\xC3\xA9sultat,\n"
    "ou l'erreur sous la forme TYPE : MESSAGE (position).\n"
    "\n"
    "Un op\xC3\xA9rateur \xC3\xA0 deux op\xC3\xA9randes prend comme premier op\xC3\xA9rande la valeur\n"
    "empil\xC3\xA9"
    "e en dernier : \"x a /\" vaut a / x, \"x a ^\" vaut a puissance x.\n"
    "\n"
    "Mots-cl\xC3\xA9s (casse indiff\xC3\xA9rente) :\n"
    "  + - * /              arithm\xC3\xA9tique\n"
    "  < = > >= => <= =< <> ><  comparaisons (1 ou 0)\n"
    "  \xC2\xB1 abs nul            signe, valeur absolue, sans effet\n"
    "  non et ou exo sans net nou nexo nsans   logique floue, dans [0, 1]\n"
    "  exp ln sin cos tan asin acos atan       fonctions \xC3\xA9l\xC3\xA9mentaires\n"
    "  hsin hcos htan ahsin ahcos ahtan        fonctions hyperboliques\n"
    "  !                    factorielle d'un r\xC3\xA9"
    "el\n"
    "  ^ /^                 puissance et racine\n";

// After the words of the extended language.
constexpr char kHelpOptions[] =
    "\n"
    "Options :\n"
    "  -e, --expression EXPR  une expression de plus (une colonne de r\xC3\xA9sultat chacune)\n"
    "  -f, --file FICHIER     un fichier d'expressions, une par ligne ; avec VALEURS\n"
    "                         (ou sans NOMS), une ligne de r\xC3\xA9sultat par expression\n"
    "  --csv FICHIER          lit un fichier CSV (- pour l'entr\xC3\xA9"
    "e standard) dont la\n"
    "                         premi\xC3\xA8re ligne nomme les colonnes ; les variables sont\n"
    "                         les colonnes que l'expression nomme ; la sortie est\n"
    "                         l'entr\xC3\xA9"
    "e avec une colonne de r\xC3\xA9sultat en plus\n"
    "  --column NOM=COLONNE   la variable NOM vaut la colonne COLONNE, quel que soit\n"
    "                         son nom (blancs, mot-cl\xC3\xA9 comme net ou sans) ; \xC3\xA0 r\xC3\xA9p\xC3\xA9ter\n"
    "  --output-name NOM      nom de la colonne de r\xC3\xA9sultat (d\xC3\xA9"
    "faut : r\xC3\xA9sultat), avec\n"
    "                         --csv ou --table ; un par expression\n"
    "  --separator SEP        s\xC3\xA9parateur CSV : , ; ou tab (d\xC3\xA9tect\xC3\xA9 sinon)\n"
    "  --table VAR=A:B:N      un tableau : N valeurs de VAR \xC3\xA9galement espac\xC3\xA9"
    "es de A \xC3\xA0 B\n"
    "                         inclus (x=-10:10:21), une ligne chacune : la valeur, puis\n"
    "                         le r\xC3\xA9sultat ou l'erreur ; VALEURS donne les autres\n"
    "                         variables de NOMS, dans leur ordre, sans VAR ; NOMS vaut\n"
    "                         VAR s'il manque\n"
    "  --format tab|csv       sortie de --table : colonnes s\xC3\xA9par\xC3\xA9"
    "es par des tabulations\n"
    "                         (d\xC3\xA9"
    "faut) ou CSV avec un en-t\xC3\xAAte (la variable, l'expression)\n"
    "  --decimal-comma        lit et \xC3\xA9"
    "crit les nombres avec une virgule (1,5)\n"
    "  --digits N             N chiffres significatifs (15 \xC3\xA0 21), arrondis au plus pr\xC3\xA8s\n"
    "  --etendu               lit aussi les mots du langage \xC3\xA9tendu (ci-dessus)\n"
    "  --infixe               \xC3\xA9"
    "crit l'expression en notation infixe, sans la calculer :\n"
    "                         \"6 y 2 + 312 / - 12 +\" \"x y\" donne 12 + (312 / (2 + y) - 6)\n"
    "  -j, --jobs N           nombre de fils de calcul (d\xC3\xA9"
    "faut : les c\xC5\x93urs disponibles)\n"
    "  -h, --help             cette aide\n"
    "  --version              la version\n"
    "  --                     fin des options (pour une expression qui commence par -)\n"
    "\n"
    "Statut : 0 si tout a r\xC3\xA9ussi, 1 si une ligne a \xC3\xA9"
    "chou\xC3\xA9, si l'expression ne se\n"
    "compile pas ou si une lecture ou une \xC3\xA9"
    "criture a \xC3\xA9"
    "chou\xC3\xA9, 2 pour un mauvais usage,\n"
    "130 apr\xC3\xA8s Ctrl+C (une fois \xC3\xA9"
    "crites les lignes en cours).\n"
    "Voir aussi : man polonaise-cli\n";

// The help: the keywords, the words of the extended language (from the
// library's table), then the options.
std::string HelpText() {
  // Built at run time, so the list of extended words follows the library's table without a second
  // copy to maintain here.
  std::string text = kHelp;
  text += "\nAvec --etendu, aussi (un nom de variable l'emporte sur ces mots) :\n";
  std::string line = " ";
  for (const polonaise::TExtendedWord& w : polonaise::ExtendedWords()) {
    // Wraps before a line passes 78 bytes: with 70 in the line and a word of 8, 70 + 1 + 8 = 79
    // starts a new one. As line begins with one blank and each word brings another, the words are
    // indented by two.
    if (line.size() + 1 + w.Word.size() > 78) {
      text += line + "\n";
      line = " ";
    }
    line += " ";
    line += w.Word;
  }
  // The last line is still held when the loop ends.
  text += line + "\n";
  text += "  Voir man polonaise-cli : op\xC3\xA9randes, r\xC3\xA9sultats et erreurs de chacun.\n";
  return text + kHelpOptions;
}

int Usage(const std::string& message) { return UsageError(message); }

// The options that take a value, as the next argument or after "=".
bool TakesValue(std::string_view arg) {
  // Matches whole arguments only: "--digits=18" and "-j4" carry their value with them, so the
  // scans below must not skip the argument after them. An option with a value added in
  // ParseOptions has to be added here too, or its value would be scanned as if it were an option.
  for (std::string_view option : {"-e", "--expression", "-f", "--file", "--csv", "--column", "--output-name",
                                  "--separator", "--digits", "-j", "--jobs", "--table", "--format"})
    if (arg == option) return true;
  return false;
}

// Help and version are answered wherever they stand among the options.
int HelpOrVersion(int argc, char** argv) {
  // Returns -1 when neither option is found. The values of other options are stepped over, so in
  // "-e --help" the second word is an expression and no help is shown; after "--" nothing counts
  // as an option.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (TakesValue(arg)) {
      ++i; // the next argument is this option's value
    } else if (arg == "-h" || arg == "--help") {
      // A help longer than the buffer meets a failing write while it is
      // written, not when it is flushed: both count.
      const bool written = std::fputs(HelpText().c_str(), stdout) >= 0;
      return std::fflush(stdout) == 0 && written && !std::ferror(stdout) ? kOk : kFailed;
    } else if (arg == "--version") {
      const bool written = std::printf("polonaise-cli %s\n", POLONAISE_VERSION) >= 0;
      return std::fflush(stdout) == 0 && written && !std::ferror(stdout) ? kOk : kFailed;
    }
  }
  return -1;
}

// An option that ends the arguments and needs a value, or null.
const char* MissingValue(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    // The index moves only if the argument takes a value, and this also steps over that value. For
    // a final "-e" it reaches argc, and the option itself is returned for the message.
    if (TakesValue(arg) && ++i == argc) return argv[argc - 1];
  }
  return nullptr;
}

// An option that takes one value and is given twice, or null.
const char* GivenTwice(int argc, char** argv) {
  // Each row holds the spellings of one option, counted together. The options that may be
  // repeated, -e, --column and --output-name, are not listed, nor are the flags.
  static const char* const kOnce[][2] = {{"-f", "--file"},      {"--csv", nullptr}, {"--separator", nullptr},
                                         {"--digits", nullptr}, {"-j", "--jobs"},   {"--table", nullptr},
                                         {"--format", nullptr}};
  int seen[std::size(kOnce)] = {};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    // Cuts "--digits=18" down to "--digits". Short options are left whole, since their value is
    // attached without "=".
    const std::string_view name = arg.substr(0, arg.starts_with("--") ? arg.find('=') : std::string_view::npos);
    // A form whose second character is not a dash is a short one and also matches with its value
    // attached. In "-j4 --jobs=2" both arguments count for the same row, and the second makes the
    // function return "--jobs", the long form if there is one.
    for (std::size_t k = 0; k < std::size(kOnce); ++k)
      for (const char* form : kOnce[k])
        if (form && (name == form || (form[1] != '-' && arg.size() > 2 && arg.starts_with(form))) && ++seen[k] == 2)
          return kOnce[k][1] ? kOnce[k][1] : kOnce[k][0];
    if (TakesValue(arg)) ++i;
  }
  return nullptr;
}

int WrongValue(std::string_view option, std::string_view value, std::string_view expected) {
  return Usage(std::string(option) + " " + Escape(std::string(value)) +
               " : valeur incorrecte ; attendu : " + std::string(expected));
}

// A whole decimal number within [low, high].
bool ReadNumber(std::string_view text, int low, int high, int& number) {
  // from_chars takes neither leading blanks nor a plus sign, and the test on end refuses "18x".
  // The number is stored before its range is checked: "30" for 15 to 21 returns false but leaves
  // 30 in number, so callers must stop on false.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() && number >= low && number <= high;
}

// The grid of --table, VAR=A:B:N; -1, or the exit status once the reason is
// written.
int ReadGrid(const std::string& text, bool decimalComma, TableGrid& grid) {
  auto wrong = [&](const std::string& expected) { return WrongValue("--table", text, expected); };
  // In "x=-10:10:21" equal is 1, colon 5 and second 8, which gives the parts "-10", "10" and "21".
  // The colons are looked for after the "=", and one that stands before it is refused by the test
  // below.
  const std::size_t equal = text.find('=');
  const std::size_t colon = text.find(':', equal == std::string::npos ? 0 : equal);
  const std::size_t second = colon == std::string::npos ? colon : text.find(':', colon + 1);
  // The order of the tests matters: a missing "=" or colon is caught before the later tests use
  // the positions. They refuse a third colon, then a blank or colon inside the variable name.
  if (equal == 0 || equal == std::string::npos || second == std::string::npos ||
      text.find(':', second + 1) != std::string::npos || text.find_first_of(" \t:", 0) < equal)
    return wrong("VAR=A:B:N, par exemple x=-10:10:21");
  grid.variable = text.substr(0, equal);
  const std::string_view parts[3] = {std::string_view(text).substr(equal + 1, colon - equal - 1),
                                     std::string_view(text).substr(colon + 1, second - colon - 1),
                                     std::string_view(text).substr(second + 1)};
  polonaise::TExtended* const ends[2] = {&grid.from, &grid.to};
  for (int k = 0; k < 2; ++k) {
    const std::string what = std::string("un nombre pour ") + (k ? "B" : "A");
    if (parts[k].empty()) return wrong(what);
    if (!frontend::TryReadValue(parts[k], decimalComma, *ends[k])) {
      // A second reading with the decimal comma allowed, only to choose the message: for "1,5" it
      // adds the name of the option to use. The value read is dropped.
      polonaise::TExtended value;
      const bool comma = !decimalComma && parts[k].find(',') != std::string_view::npos &&
                         frontend::TryReadValue(parts[k], true, value);
      return wrong(what + ", et non " + Escape(std::string(parts[k])) +
                   (comma ? " (virgule d\xC3\xA9"
                            "cimale : --decimal-comma)"
                          : ""));
    }
  }
  const std::string_view n = parts[2];
  const auto [end, error] = std::from_chars(n.data(), n.data() + n.size(), grid.count);
  // Tested apart from the other failures so that the message can give the largest count allowed.
  if (error == std::errc::result_out_of_range)
    return wrong("un nombre de points N jusqu'\xC3\xA0 " + std::to_string(UINT64_MAX) + ", et non " +
                 Escape(std::string(n)));
  // Refuses an empty N, text left over as in "21a", and zero points.
  if (n.empty() || error != std::errc() || end != n.data() + n.size() || grid.count == 0)
    return wrong("un nombre de points N entier, 1 ou plus" +
                 (n.empty() ? std::string() : ", et non " + Escape(std::string(n))));
  // A single point cannot include two different ends, so x=1:2:1 is refused while x=1:1:1 is
  // accepted.
  if (grid.count == 1 && grid.from != grid.to) return wrong("A = B pour un seul point (N = 1)");
  return -1;
}

} // namespace

// Writes the message to standard error and returns the status for wrong usage, so that a check can
// report and leave in one return statement.
int UsageError(const std::string& message) {
  Complain(message + " (--help pour l'aide)");
  return kUsage;
}

unsigned AvailableCores() {
#if defined(__EMSCRIPTEN__)
  return 1; // (WebAssembly built without threads)
#else
  // Counts the cores this process may run on rather than those of the machine: when it is confined
  // to 2 of 8, the answer is 2. If the call fails the answer is 1, and it is not below 1 in the
  // other case either.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return 1;
#endif
}

int ParseOptions(int argc, char** argv, Options& options) {
  // Comes before all other checks, so help is given even when the rest of the command line is
  // wrong.
  if (const int status = HelpOrVersion(argc, argv); status >= 0) {
    if (status == kFailed)
      Complain("\xC3\xA9"
               "criture de la sortie : " +
               SystemReason(errno));
    return status;
  }
  // Must come before GivenTwice and CLI11: an option left without its value is then reported in
  // the program's own words.
  if (const char* option = MissingValue(argc, argv)) {
    if (std::string_view(option) == "--csv")
      return Usage("l'option --csv attend un fichier (- pour l'entr\xC3\xA9"
                   "e standard)");
    return Usage("l'option " + std::string(option) + " attend une valeur");
  }

  if (const char* option = GivenTwice(argc, argv))
    return Usage("l'option " + std::string(option) + " ne se donne qu'une fois");

  CLI::App app("polonaise-cli");
  // Without arguments this removes CLI11's built-in help option; help has been handled above.
  app.set_help_flag();
  // Unknown arguments are then collected in remaining() instead of ending the parse with an
  // exception, and the loop after it reports them.
  app.allow_extras();
  std::vector<std::string> arguments, columns;
  // Read as plain text, so that a wrong number or word reaches the checks below and gets their
  // messages rather than CLI11's.
  std::string separator, csv, digits, jobs, table, format;
  app.add_option("arguments", arguments);
  // Each -e takes exactly one value. An option that fills a vector would otherwise also take the
  // arguments after it, and in "-e EXPR x" the names would become a second expression.
  app.add_option("-e,--expression", options.expressions)->allow_extra_args(false);
  app.add_option("-f,--file", options.expressionFile);
  CLI::Option* csvOption = app.add_option("--csv", csv);
  app.add_option("--column", columns)->allow_extra_args(false);
  app.add_option("--output-name", options.outputNames)->allow_extra_args(false);
  app.add_option("--separator", separator);
  app.add_flag("--decimal-comma", options.decimalComma);
  app.add_flag("--etendu", options.extended);
  app.add_flag("--infixe", options.infix);
  CLI::Option* digitsOption = app.add_option("--digits", digits);
  CLI::Option* jobsOption = app.add_option("-j,--jobs", jobs);
  CLI::Option* tableOption = app.add_option("--table", table);
  CLI::Option* formatOption = app.add_option("--format", format);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return Usage(std::string("usage incorrect : ") + e.what());
  }
  // The first extra other than "--" ends the run. The double dash is tested before the single one,
  // since only an argument with a single dash may be an expression meant to follow "--".
  for (const std::string& extra : app.remaining()) {
    if (extra == "--") continue; // (kept by CLI11 among the extras)
    if (extra.starts_with("--")) return Usage("option inconnue : " + Escape(extra));
    if (extra.starts_with('-'))
      return Usage("option inconnue : " + Escape(extra) +
                   " ; une expression qui commence par - se donne apr\xC3\xA8s --");
    return Usage("argument inattendu : " + Escape(extra));
  }

  // Without the option, options.digits keeps the value it came with.
  if (digitsOption->count() && !ReadNumber(digits, 15, 21, options.digits))
    return WrongValue("--digits", digits, "un nombre de 15 \xC3\xA0 21");
  int threads = 0;
  if (jobsOption->count() && !ReadNumber(jobs, 1, std::numeric_limits<int>::max(), threads))
    return WrongValue("--jobs", jobs, "un nombre de fils, 1 ou plus");
  // Any positive number is accepted but no more than 256 threads are used: "--jobs 1000" gives
  // 256. The limit applies to the number asked for, not to the count of available cores.
  options.jobs = jobsOption->count() ? static_cast<unsigned>(std::min(threads, 256)) : AvailableCores();
  // The count catches a separator given as an empty text, which is then refused below instead of
  // being taken for an absent option.
  if (!separator.empty() || app.count("--separator")) {
    if (separator == "," || separator == ";")
      options.separator = separator[0];
    else if (separator == "tab" || separator == "\t")
      options.separator = '\t';
    else
      return WrongValue("--separator", separator, ", ; ou tab");
    // With both, "1,5" could be one number or two fields.
    if (options.decimalComma && options.separator == ',')
      return Usage("--decimal-comma ne va pas avec le s\xC3\xA9parateur ,");
  }
  if (formatOption->count()) {
    if (format != "csv" && format != "tab") return WrongValue("--format", format, "tab ou csv");
    // The value is checked first, so a wrong --format is reported as such even without --table.
    if (!tableOption->count()) return Usage("--format ne sert qu'avec --table");
    options.csvOutput = format == "csv";
  }
  if (tableOption->count()) {
    if (csvOption->count())
      return Usage("--table ne lit pas de fichier CSV : --format csv \xC3\xA9"
                   "crit le tableau en CSV");
    // The grid is created in options and then filled in place. This has to follow the parse,
    // because the ends A and B are read according to options.decimalComma.
    if (const int status = ReadGrid(table, options.decimalComma, options.table.emplace()); status >= 0) return status;
  }
  for (const std::string& column : columns) {
    // Splits at the first "=", so the column name may itself contain one: "a=b=c" ties variable a
    // to column "b=c". Blanks are refused in the variable name only, as names are separated by
    // blanks.
    const std::size_t equal = column.find('=');
    const std::string name = column.substr(0, equal);
    if (equal == std::string::npos || name.empty() || equal + 1 == column.size() ||
        name.find_first_of(" \t") != std::string::npos)
      return WrongValue("--column", column, "NOM=COLONNE, sans blanc dans NOM");
    options.columns.emplace_back(name, column.substr(equal + 1));
  }

  // Set only when the option was given: from here on, whether options.csv holds a value tells if
  // the CSV mode is on.
  if (csvOption->count()) options.csv = csv;
  if (!options.columns.empty() && !options.csv) return Usage("--column ne sert qu'avec --csv");
  const bool expressionsGiven = !options.expressions.empty() || options.expressionFile;
  // Index of the next positional argument. Without -e or -f the order is expression, names,
  // values; with one of them the expression is skipped, and the first argument already holds the
  // names.
  std::size_t next = 0;
  if (!expressionsGiven) {
    if (arguments.empty()) return Usage("expression manquante");
    options.expressions.push_back(arguments[next++]);
  }
  if (next < arguments.size()) options.names = arguments[next++];
  if (next < arguments.size()) options.values = arguments[next++];
  if (next < arguments.size()) return Usage("trop d'arguments");
  if (options.csv && options.values) return Usage("--csv lit les valeurs dans le fichier, pas dans les arguments");
  // This mode only rewrites an expression, so whatever would supply rows, values or a second
  // expression is refused.
  if (options.infix) {
    if (options.csv || options.table || options.expressionFile || options.expressions.size() > 1)
      return Usage("--infixe lit une seule expression, donn\xC3\xA9"
                   "e en argument");
    if (options.values) return Usage("--infixe lit une expression et ses noms, sans valeurs");
  }
  // True when the rows of values come from standard input: a CSV file given as "-", or names
  // without values outside the table mode. Standard input can be read for one purpose only, so "-f
  // -" is then refused.
  const bool rowsOnInput = options.csv ? *options.csv == "-" : options.names && !options.values && !options.table;
  if (options.expressionFile && *options.expressionFile == "-" && rowsOnInput)
    return Usage(options.csv ? "-f - et --csv - lisent tous deux l'entr\xC3\xA9"
                               "e standard : l'un des deux doit \xC3\xAAtre un fichier"
                             : "-f - lit les expressions sur l'entr\xC3\xA9"
                               "e standard, o\xC3\xB9 NOMS sans VALEURS lit les lignes de valeurs");
  // Checked before the test that these names are of use at all, so a badly encoded name is
  // reported first.
  for (const std::string& name : options.outputNames)
    if (!frontend::ValidUtf8(name)) return WrongValue("--output-name", name, "un nom en UTF-8");
  if (!options.outputNames.empty() && !options.csv && !options.table)
    return Usage("--output-name ne sert qu'avec --csv ou --table");
  // All checks have passed and options is complete.
  return -1;
}

} // namespace cli
