// pxtwin: the desktop program.

#include "app/pxtwin.h"

int main(int argc, char** argv) { return pixtra::pxtwin::PxtwinMain(argc, argv); }
