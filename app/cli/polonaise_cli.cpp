// polonaise-cli: evaluates a reverse Polish expression once, or for every row
// of values read from standard input. Arguments and output are UTF-8; the
// engine works on Latin-1.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <polonaise/FloatingPointFault.h>
#include <polonaise/Latin1.h>
#include <polonaise/Polonaise_inverse.h>
#include <polonaise/StringListUtil.h>

namespace {

using polonaise::TPolonaise_inverse;

constexpr int kOk = 0, kFailed = 1, kUsage = 2;

constexpr char kHelp[] =
    "Usage : polonaise-cli EXPRESSION [NOMS [VALEURS]]\n"
    "\n"
    "Calcule une expression en notation polonaise inverse.\n"
    "  EXPRESSION  jetons s\xC3\xA9par\xC3\xA9s par des blancs : nombres (12, -0.25, .5, 1E3),\n"
    "              noms de variables et op\xC3\xA9rateurs ;\n"
    "  NOMS        noms des variables, s\xC3\xA9par\xC3\xA9s par des blancs ;\n"
    "  VALEURS     leurs valeurs, dans le m\xC3\xAAme ordre.\n"
    "Avec NOMS et sans VALEURS, chaque ligne de l'entr\xC3\xA9"
    "e standard est une liste\n"
    "de valeurs : l'expression est compil\xC3\xA9"
    "e une fois et chaque ligne donne une\n"
    "ligne de r\xC3\xA9sultat, ou l'erreur sous la forme TYPE : MESSAGE (position).\n"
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
    "Statut : 0 si tout a r\xC3\xA9ussi, 1 si une ligne a \xC3\xA9"
    "chou\xC3\xA9 ou si l'expression\n"
    "ne se compile pas, 2 pour un mauvais usage.\n"
    "  --help     cette aide\n"
    "  --version  la version\n";

// Output is gathered in a buffer and written in large blocks.
class Output {
public:
  Output() { FBuffer.reserve(1 << 16); }
  ~Output() { Flush(); }
  void Line(std::string_view text) {
    FBuffer.append(text);
    FBuffer += '\n';
    if (FBuffer.size() >= (1 << 15)) Flush();
  }
  void Flush() {
    if (!FBuffer.empty()) std::fwrite(FBuffer.data(), 1, FBuffer.size(), stdout);
    FBuffer.clear();
  }

private:
  std::string FBuffer;
};

// Reads standard input in large blocks and hands out its lines (without the
// line feed); the views stay valid until the next call.
class LineReader {
public:
  LineReader() : FBuffer(1 << 16, '\0') {}

  bool Next(std::string_view& line) {
    for (;;) {
      const char* start = FBuffer.data() + FBegin;
      if (const void* lf = std::memchr(start, '\n', FEnd - FBegin)) {
        const std::size_t length = static_cast<const char*>(lf) - start;
        line = std::string_view(start, length);
        FBegin += length + 1;
        return true;
      }
      if (FEof) {
        if (FBegin == FEnd) return false;
        line = std::string_view(start, FEnd - FBegin); // last line without a line feed
        FBegin = FEnd;
        return true;
      }
      // Keep the partial line, make room, read more.
      std::memmove(FBuffer.data(), start, FEnd - FBegin);
      FEnd -= FBegin;
      FBegin = 0;
      if (FEnd == FBuffer.size()) FBuffer.resize(FBuffer.size() * 2);
      const std::size_t got = std::fread(FBuffer.data() + FEnd, 1, FBuffer.size() - FEnd, stdin);
      FEnd += got;
      if (got == 0) FEof = true;
    }
  }

private:
  std::string FBuffer;
  std::size_t FBegin = 0, FEnd = 0;
  bool FEof = false;
};

// The token with the given 0-based index of a text.
std::string_view TokenAt(std::string_view text, int index) {
  polonaise::TokenReader reader(text);
  std::string_view token;
  for (int i = 0; reader.Next(token); ++i)
    if (i == index) return token;
  return {};
}

// "TYPE : MESSAGE (where)" in UTF-8, for the error recorded by the engine.
void DescribeError(const TPolonaise_inverse& engine, std::string_view expression, std::string_view values,
                   std::string& out) {
  using Place = TPolonaise_inverse::TErrorPlace;
  std::string text = engine.ErrorTypeText() + " : " + engine.ErrorMessageText();
  const int index = engine.ErrorIndex();
  switch (engine.ErrorPlace()) {
  case Place::Token:
    text += " (jeton " + std::to_string(index + 1) + " : " + std::string(TokenAt(expression, index)) + ")";
    break;
  case Place::Value:
    text += " (valeur " + std::to_string(index + 1) + " : " + std::string(TokenAt(values, index)) + ")";
    break;
  case Place::ValueCount:
    text += " (" + std::to_string(index) + (index > 1 ? " valeurs" : " valeur") + " pour " +
            std::to_string(engine.Values().size()) + " variables)";
    break;
  case Place::ExpressionEnd:
    text += " (fin de l'expression)";
    break;
  case Place::None:
    break;
  }
  out = polonaise::Latin1ToUtf8(text);
}

// Evaluates one row of values (UTF-8) and writes its output line. A row's
// error is cleared afterwards so that it does not poison the next rows: the
// compiled program itself is intact after any run or value error.
bool EvaluateRow(TPolonaise_inverse& engine, std::string_view expression, std::string_view row, std::string& values,
                 std::string& result, Output& out) {
  if (!polonaise::Utf8ToLatin1(row, values)) {
    out.Line("Encodage : caract\xC3\xA8re hors Latin-1 dans les valeurs (refus\xC3\xA9)");
    return false;
  }
  try {
    engine.Evaluate(values, result);
  } catch (const polonaise::FloatingPointFault& fault) {
    out.Line(polonaise::Latin1ToUtf8(fault.what()) + ".");
    return false;
  }
  if (!engine.FError) {
    out.Line(result);
    return true;
  }
  DescribeError(engine, expression, values, result);
  out.Line(result);
  engine.FError = false;
  return false;
}

int Run(int argc, char** argv) {
  int first = 1;
  if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kHelp, stdout);
    return kOk;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("polonaise-cli %s\n", POLONAISE_VERSION);
    return kOk;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--") == 0) first = 2; // an expression may start with "-"
  const int count = argc - first;
  if (count < 1 || count > 3) {
    std::fputs("Usage : polonaise-cli EXPRESSION [NOMS [VALEURS]]  (--help pour l'aide)\n", stderr);
    return kUsage;
  }

  const char* what[] = {"l'expression", "les noms"};
  std::string args[3];
  for (int i = 0; i < count && i < 2; ++i) {
    if (!polonaise::Utf8ToLatin1(argv[first + i], args[i])) {
      std::fprintf(stderr, "polonaise-cli: %s contient un caract\xC3\xA8re hors Latin-1 (refus\xC3\xA9)\n", what[i]);
      return kFailed;
    }
  }

  TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  std::string line;
  try {
    if (!engine.Compile(args[0], args[1])) {
      DescribeError(engine, args[0], {}, line);
      std::fprintf(stderr, "polonaise-cli: %s\n", line.c_str());
      return kFailed;
    }
  } catch (const polonaise::FloatingPointFault& fault) {
    std::fprintf(stderr, "polonaise-cli: %s.\n", polonaise::Latin1ToUtf8(fault.what()).c_str());
    return kFailed;
  }

  Output out;
  std::string values;
  // One row: the values given, or none when there are no names either.
  if (count != 2)
    return EvaluateRow(engine, args[0], count == 3 ? argv[first + 2] : "", values, line, out) ? kOk : kFailed;

  bool allOk = true;
  LineReader reader;
  std::string_view row;
  while (reader.Next(row)) allOk &= EvaluateRow(engine, args[0], row, values, line, out);
  return allOk ? kOk : kFailed;
}

} // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
