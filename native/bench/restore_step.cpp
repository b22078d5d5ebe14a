// The driver loader's restore step alone, as a process of its own, so that the benchmark can time
// it against cp as whole processes. Usage: restore_step ARCHIVE OUTPUT
#include "des.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    return DES_Decrypt(argv[1], "27182818", argv[2]) == 1 ? 0 : 1;
}
