#include "host_runner.h"

int main(int argc, char** argv) { return korvel::host::runHost(argc, argv); }
