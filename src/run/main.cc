// qrvclean: removes short character records and the ships no kept character
// owns from "Qrvdata.sds" in the current directory, writing "Qrvdata.out".
// Arguments are ignored.
#include "run/cleaner.h"

int main() { return static_cast<int>(qrv::runCleaner()); }
