#include "startup.h"

int main(int argc, char *argv[])
{
    return lumoraMain(argc, argv);
}
