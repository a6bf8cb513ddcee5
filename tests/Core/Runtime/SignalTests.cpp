/*
 * Checks how long slots stay connected: emit runs them in the order they were connected, and a
 * slot stops once its Connection is reset or destroyed, even in the middle of an emission. A
 * Connection may also be reset after its signal is gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Runtime/Signal.hpp"

using brimlatch::Connection;
using brimlatch::Signal;

TEST(Signal, ConnectedSlotsRunInOrderUntilTheirConnectionEnds) {
    Signal<int> signal;
    std::vector<std::string> calls;
    Connection a = signal.connect([&](int v) { calls.push_back("a" + std::to_string(v)); });
    {
        Connection b = signal.connect([&](int v) { calls.push_back("b" + std::to_string(v)); });
        signal.emit(1);
    }
    signal.emit(2);
    a.reset();
    signal.emit(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "a2"}));
    EXPECT_EQ(signal.connectionCount(), 0u);
}

TEST(Signal, DisconnectingDuringEmissionStopsLaterSlots) {
    Signal<> signal;
    int secondRuns = 0;
    Connection second;
    // second is still empty here; the slot holds it by reference and finds the real connection
    // when the signal is emitted.
    Connection first = signal.connect([&] { second.reset(); });
    second = signal.connect([&] { ++secondRuns; });
    signal.emit();
    EXPECT_EQ(secondRuns, 0);
}

TEST(Signal, ConnectionOutlivingItsSignalIsHarmless) {
    Connection survivor;
    {
        Signal<> signal;
        survivor = signal.connect([] {});
    }
    survivor.reset();
    EXPECT_FALSE(survivor.isConnected());
}
