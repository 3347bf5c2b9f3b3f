// Evaluates one expression: consumer EXPRESSION NAMES VALUES (Latin-1 or ASCII).
#include <cstdio>
#include <string>

#include <polonaise/Polonaise_inverse.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: consumer EXPRESSION NAMES VALUES\n");
    return 2;
  }
  polonaise::TPolonaise_inverse engine;
  engine.FRaiseLevel = 0;
  std::string result;
  if (engine.Compile(argv[1], argv[2])) engine.Evaluate(argv[3], result);
  if (engine.FError) {
    std::printf("%s : %s\n", engine.ErrorTypeText().c_str(), engine.ErrorMessageText().c_str());
    return 1;
  }
  std::printf("%s\n", result.c_str());
  return 0;
}
