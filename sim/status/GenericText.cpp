/*
 * GenericText.cpp - the text of each status of the simulated board, for
 * ZorvanGetErrorString when no failure of that status was recorded.
 */
#include "GenericText.h"

#include "SimStatus.h"

namespace zsim
{

const char *GenericText(int nError)
{
    switch (nError)
    {
    case ZV_OK:
        /* What the library says of itself: no run is to be taken for one
           on real hardware. */
        return "No error (simulated board, not a maker's library)";
    case ZV_NO_BOARD:
        return "No board answers at this slot or address";
    case ZV_BAD_HANDLE:
        return "Invalid board handle";
    case ZV_NULL_POINTER:
        return "A required pointer argument is null";
    case ZV_BAD_SPACE:
        return "Unknown address space";
    case ZV_BAD_WIDTH:
        return "Unsupported data width";
    case ZV_BAD_OFFSET:
        return "Offset outside the address space";
    case ZV_UNALIGNED:
        return "Unaligned access";
    case ZV_BAD_COUNT:
        return "Invalid word count";
    case ZV_FILE_ERROR:
        return "Cannot open or read the configuration file";
    case ZV_BAD_TARGET:
        return "Unknown load target";
    case ZV_NO_LOAD:
        return "No configuration load was started";
    case ZV_BAD_EVENT:
        return "Unknown event";
    case ZV_TIMEOUT:
        return "No event within the time-out";
    case ZV_BAD_DIRECTION:
        return "Unknown DMA direction";
    case ZV_BAD_SIZE:
        return "Invalid buffer size";
    case ZV_NO_MEMORY:
        return "The host cannot back the board memory";
    case ZV_NOT_SUPPORTED:
        return "The board model does not support this function";
    case ZV_BAD_ARGUMENT:
        return "Invalid argument value";
    case ZV_NO_RESOURCES:
        return "Out of resources: the host refused memory or a thread";
    default:
        return nullptr;
    }
}

} // namespace zsim
