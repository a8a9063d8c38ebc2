#pragma once
// The connected databases in list order, as the employee lookup walks them. The kiosk's
// hidden setup dialog is the product's list; tests and tools hand over their own items.
class ConnectionItem;

class IConnectionList {
public:
    virtual ~IConnectionList() = default;
    virtual int ConnectionCount() const = 0;
    // The item at a position, still owned by the list; nullptr outside the list.
    virtual ConnectionItem* ConnectionAt(int position) const = 0;
};
