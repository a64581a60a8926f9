// qrvclean: removes short character records and the ships no kept character
// owns from "Qrvdata.sds" in the current directory, writing "Qrvdata.out".
// Arguments are ignored.
#include "run/stages.h"

int main() { return qrv::runCleaner(); }
