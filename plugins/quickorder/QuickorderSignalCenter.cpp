/*
 * Holds the hub as a function-local static, built once on first use.
 */
#include "QuickorderSignalCenter.h"

QuickorderSignalCenter *QuickorderSignalCenter::GetInstance()
{
    static QuickorderSignalCenter instance;
    return &instance;
}
