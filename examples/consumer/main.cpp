// Evaluates one expression: consumer EXPRESSION NAMES VALUES, in UTF-8; prints
// the result, or the error's type and message, in UTF-8.
#include <cstdio>
#include <string>

#include <polonaise/Latin1.h>
#include <polonaise/Polonaise_inverse.h>

int main(int argc, char** argv) {
  std::string text[3]; // the engine reads Latin-1
  if (argc != 4 || !polonaise::Utf8ToLatin1(argv[1], text[0]) || !polonaise::Utf8ToLatin1(argv[2], text[1]) ||
      !polonaise::Utf8ToLatin1(argv[3], text[2])) {
    std::fprintf(stderr, "usage: consumer EXPRESSION NAMES VALUES (UTF-8, characters of Latin-1)\n");
    return 2;
  }
  polonaise::TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  std::string result;
  if (engine.Compile(text[0], text[1])) engine.Evaluate(text[2], result);
  if (engine.FError) {
    const std::string error = engine.ErrorTypeText() + " : " + engine.ErrorMessageText();
    std::printf("%s\n", polonaise::Latin1ToUtf8(error).c_str());
    return 1;
  }
  std::printf("%s\n", result.c_str());
  return 0;
}
