#include "Options.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <CLI/CLI.hpp>

#include "Io.h"

namespace cli {
namespace {

constexpr char kHelp[] =
    "Usage : polonaise-cli [OPTIONS] EXPRESSION [NOMS [VALEURS]]\n"
    "        polonaise-cli [OPTIONS] -e EXPRESSION [-e EXPRESSION]... [NOMS [VALEURS]]\n"
    "        polonaise-cli [OPTIONS] --csv [FICHIER] EXPRESSION [NOMS]\n"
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
    "  ^ /^                 puissance et racine\n"
    "\n"
    "Options :\n"
    "  -e, --expression EXPR  une expression de plus (une colonne de r\xC3\xA9sultat chacune)\n"
    "  -f, --file FICHIER     un fichier d'expressions, une par ligne ; avec VALEURS\n"
    "                         (ou sans NOMS), une ligne de r\xC3\xA9sultat par expression\n"
    "  --csv [FICHIER]        lit un fichier CSV (entr\xC3\xA9"
    "e standard sans FICHIER ou avec -)\n"
    "                         dont la premi\xC3\xA8re ligne nomme les colonnes ; les variables\n"
    "                         sont les colonnes que l'expression nomme ; la sortie est\n"
    "                         l'entr\xC3\xA9"
    "e avec une colonne de r\xC3\xA9sultat en plus\n"
    "  --output-name NOM      nom de la colonne de r\xC3\xA9sultat (d\xC3\xA9"
    "faut : r\xC3\xA9sultat)\n"
    "  --separator SEP        s\xC3\xA9parateur CSV : , ; ou tab (d\xC3\xA9tect\xC3\xA9 sinon)\n"
    "  --decimal-comma        lit et \xC3\xA9"
    "crit les nombres avec une virgule (1,5)\n"
    "  --digits N             N chiffres significatifs (15 \xC3\xA0 21), arrondis au plus pr\xC3\xA8s\n"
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
    "chou\xC3\xA9, 2 pour un mauvais usage.\n"
    "Voir aussi : man polonaise-cli\n";

int Usage(const std::string& message) {
  Complain(message + " (--help pour l'aide)");
  return kUsage;
}

// Help and version are answered wherever they stand among the options.
int HelpOrVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "-e" || arg == "-f" || arg == "--expression" || arg == "--file" || arg == "--output-name" ||
        arg == "--separator" || arg == "--digits" || arg == "-j" || arg == "--jobs") {
      ++i; // the next argument is this option's value
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kHelp, stdout);
      return std::fflush(stdout) == 0 ? kOk : kFailed;
    } else if (arg == "--version") {
      std::printf("polonaise-cli %s\n", POLONAISE_VERSION);
      return std::fflush(stdout) == 0 ? kOk : kFailed;
    }
  }
  return -1;
}

bool LooksLikeFile(const std::string& value) {
  struct stat st;
  return value == "-" || value.ends_with(".csv") || value.ends_with(".txt") || value.ends_with(".tsv") ||
         ::stat(value.c_str(), &st) == 0;
}

} // namespace

unsigned AvailableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return 1;
}

int ParseOptions(int argc, char** argv, Options& options) {
  if (const int status = HelpOrVersion(argc, argv); status >= 0) {
    if (status == kFailed)
      Complain("\xC3\xA9"
               "criture de la sortie : " +
               std::string(std::strerror(errno)));
    return status;
  }

  CLI::App app("polonaise-cli");
  app.set_help_flag();
  std::vector<std::string> arguments;
  std::string separator, csv;
  int jobs = 0;
  app.add_option("arguments", arguments);
  app.add_option("-e,--expression", options.expressions)->allow_extra_args(false);
  app.add_option("-f,--file", options.expressionFile);
  CLI::Option* csvOption = app.add_option("--csv", csv)->expected(0, 1);
  app.add_option("--output-name", options.outputNames)->allow_extra_args(false);
  app.add_option("--separator", separator);
  app.add_flag("--decimal-comma", options.decimalComma);
  CLI::Option* digitsOption = app.add_option("--digits", options.digits);
  CLI::Option* jobsOption = app.add_option("-j,--jobs", jobs);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ExtrasError& e) {
    return Usage("argument inattendu");
  } catch (const CLI::ConversionError& e) {
    return Usage("valeur d'option incorrecte");
  } catch (const CLI::ArgumentMismatch& e) {
    return Usage("une option attend une valeur");
  } catch (const CLI::ParseError& e) {
    return Usage(std::string("usage incorrect : ") + e.what());
  }

  if (digitsOption->count() && (options.digits < 15 || options.digits > 21))
    return Usage("--digits attend un nombre de 15 \xC3\xA0 21");
  if (jobsOption->count() && jobs < 1) return Usage("--jobs attend un nombre positif");
  options.jobs = jobsOption->count() ? static_cast<unsigned>(std::min(jobs, 256)) : AvailableCores();
  if (!separator.empty()) {
    if (separator == "," || separator == ";")
      options.separator = separator[0];
    else if (separator == "tab" || separator == "\t")
      options.separator = '\t';
    else
      return Usage("--separator attend , ; ou tab");
    if (options.decimalComma && options.separator == ',')
      return Usage("--decimal-comma ne va pas avec le s\xC3\xA9parateur ,");
  }

  if (csvOption->count()) options.csv = csv.empty() ? "-" : csv;
  const bool expressionsGiven = !options.expressions.empty() || options.expressionFile;
  // "--csv EXPRESSION ..." with the data on standard input: a value that
  // names no file, nor looks like a file name, is the first argument.
  if (options.csv && !LooksLikeFile(*options.csv)) {
    arguments.insert(arguments.begin(), *options.csv);
    options.csv = "-";
  }
  std::size_t next = 0;
  if (!expressionsGiven) {
    if (arguments.empty()) return Usage("expression manquante");
    options.expressions.push_back(arguments[next++]);
  }
  if (next < arguments.size()) options.names = arguments[next++];
  if (next < arguments.size()) options.values = arguments[next++];
  if (next < arguments.size()) return Usage("trop d'arguments");
  if (options.csv && options.values) return Usage("--csv lit les valeurs dans le fichier, pas dans les arguments");
  return -1;
}

} // namespace cli
