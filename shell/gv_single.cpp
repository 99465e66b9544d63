/*
 * Returns one function-local static store, built on the first call.
 */
#include "shell/gv_single.h"

GVSingle* GVSingle::getInstance()
{
    static GVSingle instance;
    return &instance;
}
