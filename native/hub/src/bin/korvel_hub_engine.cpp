// Entry point of the engine process. The service itself is assembled in the
// hub library; this file only hands over to it.
#include "engine_main.h"

int main() { return hub::engine_main(); }
