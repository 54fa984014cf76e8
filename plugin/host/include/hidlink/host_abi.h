#pragma once

/* The desktop host's side of a plugin, as a plain C interface so that the library and the host
   may come from different compilers. Every handle the host gives out begins with a pointer to
   the host's function table; everything behind it belongs to the host. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HidlinkHostApi HidlinkHostApi;

typedef struct HidlinkRegistrar {
    const HidlinkHostApi* api;
} HidlinkRegistrar;

typedef struct HidlinkMessenger {
    const HidlinkHostApi* api;
} HidlinkMessenger;

typedef struct HidlinkView HidlinkView;               /* the host's window, opaque */
typedef struct HidlinkReplyHandle HidlinkReplyHandle; /* one per incoming message */

typedef struct HidlinkMessage {
    const char* channel;
    const uint8_t* data;
    size_t size;
    /* Answered exactly once through the messenger's sendResponse. */
    const HidlinkReplyHandle* reply;
} HidlinkMessage;

typedef void (*HidlinkMessageCallback)(HidlinkMessenger* messenger, const HidlinkMessage* message,
                                       void* user);
typedef void (*HidlinkRegistrarDestroyed)(HidlinkRegistrar* registrar);

struct HidlinkHostApi {
    HidlinkMessenger* (*registrarMessenger)(HidlinkRegistrar* registrar);
    HidlinkView* (*registrarView)(HidlinkRegistrar* registrar);
    /* Called once when the host tears the registrar down, before its messenger goes. */
    void (*registrarSetDestructionHandler)(HidlinkRegistrar* registrar,
                                           HidlinkRegistrarDestroyed handler);
    /* A null callback removes the channel's handler. */
    void (*messengerSetCallback)(HidlinkMessenger* messenger, const char* channel,
                                 HidlinkMessageCallback callback, void* user);
    /* An answer of size 0 is the empty answer. */
    void (*messengerSendResponse)(HidlinkMessenger* messenger, const HidlinkReplyHandle* reply,
                                  const uint8_t* data, size_t size);
};

#ifdef __cplusplus
}
#endif
