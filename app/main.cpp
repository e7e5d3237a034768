// bin/orv: the picture browser, viewer and editor.
#include "app/ui/program.h"

int main(int argc, char** argv) { return RunProgram(argc, argv); }
