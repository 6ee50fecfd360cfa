// Writes the dialogs' templates for the Windows resource script:
//   selkin_dialog2rc <output.rc>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "dialog/DialogLayout.h"
#include "dialog/DialogTemplateScript.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: selkin_dialog2rc <output.rc>\n";
    return 2;
  }
  std::string error;
  {
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    if (out && selkin::WriteDialogTemplates(out, selkin::kDialogLayouts, error)) {
      out.close();
      if (out) return 0;
    }
  }
  std::cerr << "selkin_dialog2rc: cannot write " << argv[1] << (error.empty() ? "" : ": ") << error
            << '\n';
  std::remove(argv[1]);
  return 1;
}
