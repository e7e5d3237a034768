// The program's start: creates the main window and the permanent windows, applies the language
// texts and runs the message loop. Besides the ordinary command line (a file, a folder, "/R:" and a
// plug-in's file name, "/fst") it takes "--screenshot FILE": start as usual, wait until the start
// has completed and the current entry is shown, write a PNG of the main window to FILE and exit.
#pragma once

int RunProgram(int argc, char** argv);
