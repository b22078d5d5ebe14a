#include "loader.h"

int main() { return drvloader_main(); }
