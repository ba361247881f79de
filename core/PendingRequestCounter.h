#pragma once

// Counts a client's requests in flight for its busy property. raise() and
// lower() say when the busy state flips, so that the client emits its change
// signal exactly on 0 -> 1 and 1 -> 0.
class PendingRequestCounter
{
public:
    bool busy() const { return m_count > 0; }

    // One more request in flight; true when that made the counter busy.
    bool raise();
    // One request fewer, never below zero; true when that made the counter idle.
    bool lower();

private:
    int m_count = 0;
};
