#include "DrivenRun.h"

int main(int argc, char *argv[])
{
    DrivenRun run;
    return clientMain(argc, argv, &run);
}
