#pragma once
#include <QString>

// The journal's order numbers. The counter is the setting EditPayNextNumber
// (the number of the last order made), shared by every copy of the program
// that one user runs; the settings dialog holds the value in effect. A number
// is taken under a lock file beside the user's settings, so that two copies
// never take the same one.
class PayNumberCounter {
public:
    // The stored value as this copy read it (loading the dialog) or wrote it (OK).
    void seen(int stored)
    {
        m_seen = stored;
        m_known = true;
    }
    // The number after `inEffect`, the dialog's value; when another copy has
    // changed the stored number since this copy last saw it, the number after
    // the stored one instead. The new number is stored and returned.
    int take(int inEffect);

private:
    int m_seen = 0;
    bool m_known = false;
};
