#include <string>
#include <vector>

#include "engine/cli/main_flow.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return morvane::run_engine(args);
}
