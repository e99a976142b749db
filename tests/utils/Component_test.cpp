/*
 * Builds a small transceiver and checks that a record written through its receiver base is the
 * record read back through its transmitter base. It then runs the construction sequence and
 * compares the logged steps, so a change in their order shows as a failure.
 */
#include "utils/Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Record {
    std::vector<std::string> items;
};
struct View {
    int scroll = 0;
};

/// A transceiver that reaches the component along both of its paths and records its steps.
class Sample : public DataTransceiver<Record, View> {
public:
    void initControllers() override { steps.push_back("controllers"); }
    void createComponents() override { steps.push_back("components"); }
    void connectComponents() override { steps.push_back("connect"); }
    void setData(Record record) override { data = std::move(record); }

    /// The owner's construction sequence.
    void build() {
        initControllers();
        createComponents();
        connectComponents();
        // This one is not overridden here, so it adds no entry to steps; the test expects three
        // names, not four.
        initComponents();
        initialized = true;
    }
    std::vector<std::string> steps;
};

} // namespace

TEST(ComponentTest, OneRecordSharedByReceiverAndTransmitter) {
    Sample sample;
    EXPECT_FALSE(sample.isInitialized());
    EXPECT_TRUE(sample.getData().items.empty());

    // Both references name the one object, so a record set through the first must show up through
    // the second.
    DataReceiver<Record, View>& receiver = sample;
    const DataTransmitter<Record, View>& transmitter = sample;
    receiver.setData(Record{{"a", "b"}});
    Record copy = transmitter.getData();
    EXPECT_EQ(copy.items, (std::vector<std::string>{"a", "b"}));
    copy.items.clear(); // a copy: the component keeps its record
    EXPECT_EQ(transmitter.getData().items.size(), 2u);

    sample.build();
    EXPECT_TRUE(sample.isInitialized());
    EXPECT_EQ(sample.steps, (std::vector<std::string>{"controllers", "components", "connect"}));
}
