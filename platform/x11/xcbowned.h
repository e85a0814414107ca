// What libxcb hands over for the caller to release: its replies, freed, and a connection of the
// caller's own, closed; and the one look-up both users of a connection of their own make.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace platform::x11 {

struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};
template <class Reply> using Owned = std::unique_ptr<Reply, FreeReply>;

struct Disconnect
{
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};
using OwnedConnection = std::unique_ptr<xcb_connection_t, Disconnect>;

// The atom of a name that someone on the server has made already, or XCB_NONE.
inline xcb_atom_t existingAtom(xcb_connection_t *connection, std::string_view name)
{
    const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, true, std::uint16_t(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_NONE);
}

} // namespace platform::x11
