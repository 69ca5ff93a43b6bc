/*
 * Creates and frees the state's zero-filled receive buffer; freeing nulls the pointer.
 */
#include "app/AppState.h"

void AllocRxBuffer(AppState &state)
{
    state.RxBuffer = new uint8_t[RxBufferSize]();
}

void FreeRxBuffer(AppState &state)
{
    delete[] state.RxBuffer;
    state.RxBuffer = nullptr;
}
