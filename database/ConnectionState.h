#pragma once
// The result of the last check of one database connection, as shown in the setup list.
#include <cstdint>
#include <string>

enum ConnectionState : std::int32_t {
    Checking = 0,      // not checked since the connection was loaded or added
    Disconnected = 1,  // the database folder does not exist or cannot be reached
    NoAccess = 2,      // the folder exists but the terminal cannot create a file in it
    Connecting = 3,    // writable, but holds no card index yet
    Connected = 4,     // writable and holds a card index
};

constexpr int kConnectionStateCount = 5;

// The list's text of a state; empty for a value outside the five.
const wchar_t* ConnectionStateText(ConnectionState state);

// States in which the kiosk may search the database (or will, once it has an index).
bool IsAvailable(ConnectionState state);
