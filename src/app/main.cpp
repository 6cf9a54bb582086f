#include "app/App.h"

int main(int argc, char** argv) { return tapway::runApp(argc, argv); }
