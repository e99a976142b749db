#pragma once

/// The common shape of the program's composite parts: a component owns a data record (what it
/// shows) and a state record (how it shows it) and is built in four fixed steps, run by its
/// owner in this order: `initControllers` (create or attach controllers), `createComponents`
/// (children), `connectComponents` (signals), `initComponents` (initial values; optional). The
/// owner then sets `initialized`.
///
/// Header-only, so that every part of the program (windows and core alike) can build on it
/// without depending on a GUI library. GUI thread only.
template <class Data, class State> class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    virtual void initControllers() = 0;
    virtual void createComponents() = 0;
    virtual void connectComponents() = 0;
    virtual void initComponents() {}

    bool isInitialized() const { return initialized; }

protected:
    Data data{};
    State state{};
    bool initialized = false;
};

/// A component that takes new data from outside; each receiver decides how the record replaces
/// its data and what it updates.
template <class Data, class State> class DataReceiver : public virtual Component<Data, State> {
public:
    virtual void setData(Data newData) = 0;
};

/// A component that hands out a copy of its data.
template <class Data, class State> class DataTransmitter : public virtual Component<Data, State> {
public:
    virtual Data getData() const { return this->data; }
};

/// Both directions, over one shared data record, state record and flag.
template <class Data, class State>
class DataTransceiver : public DataReceiver<Data, State>, public DataTransmitter<Data, State> {};
