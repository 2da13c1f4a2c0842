// JEXSETUP: the installer program.
#include "setup/jexsetup.h"

int main(int argc, char** argv) {
    return jex::jexsetup_main(argc, argv);
}
