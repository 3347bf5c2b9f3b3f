// Writes the machine code that the engine makes for programs using every
// keyword and every extended word, one file per program, so that
// instructions.cmake can disassemble it and look for instructions the
// library must not hold (x87 transcendental instructions).
//
//   NativeCode_dump <directory>
#include <polonaise/KeywordCatalogue.h>
#include <polonaise/Latin1.h>
#include <polonaise/Polonaise_inverse.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/NativeCode.h"

namespace {

// A handler thunk that is never called: the code is written, not run.
int NoThunk(polonaise::TPolonaise_inverse*, int, int, int, int) noexcept { return 1; }

std::string Latin1(std::string_view utf8) {
  std::string text;
  polonaise::Utf8ToLatin1(utf8, text);
  return text;
}

} // namespace

int main(int argc, char** argv) {
  using namespace polonaise;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  if (!TPolonaise_inverse::CanMakeNativeCode()) {
    std::puts("no machine code on this platform");
    return 0;
  }
  // Each word applied to variables (its results added up to one), then
  // every keyword in one program.
  std::vector<std::string> programs;
  const char* operands[] = {"", "x ", "x y ", "x y z "};
  for (const TKeywordEntry& k : KeywordCatalogue()) {
    std::string p = operands[k.Operands];
    programs.push_back(p.append(Latin1(k.Word)));
  }
  for (const TExtendedWord& w : ExtendedWords()) {
    std::string p = operands[w.Operands];
    p.append(w.Word);
    if (w.Results == 2) p.append(" +");
    programs.push_back(p);
  }
  std::string all = "x";
  for (const TKeywordEntry& k : KeywordCatalogue()) all.append(k.Operands == 1 ? " " : " y ").append(Latin1(k.Word));
  programs.push_back(all);
  int written = 0;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    TPolonaise_inverse engine;
    engine.FRaiseLevel = 0;
    engine.SetLanguage(TPolonaise_inverse::TLanguage::Extended);
    if (!engine.Compile(programs[i], "x y z")) {
      std::fprintf(stderr, "does not compile: %s\n", programs[i].c_str());
      return 1;
    }
    for (bool calls : {false, true}) {
      const auto code = TNativeCode::Translate(engine.Opcodes(), engine.OperandRefs(), engine.Constants(),
                                               calls ? &NoThunk : nullptr);
      if (!code) continue;
      std::ofstream out(std::string(argv[1]) + "/program" + std::to_string(i) + (calls ? "-calls" : "") + ".bin",
                        std::ios::binary);
      out.write(reinterpret_cast<const char*>(code->code().data()), static_cast<std::streamsize>(code->code().size()));
      ++written;
    }
  }
  std::printf("%d programs' machine code written\n", written);
  return written > 0 ? 0 : 1;
}
