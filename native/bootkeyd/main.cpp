#include "bootkeyd.h"

int main() { return bootkeyd_main(); }
