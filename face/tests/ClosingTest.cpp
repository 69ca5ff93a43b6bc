#include "DeviceFixture.h"

#include "protocol/Commands.h"
#include "face/Operations.h"
#include "face/Clamp.h"

#include <QTimer>

namespace {

using Closing = DeviceFixture;

// The window closes while READ waits for a silent device: the operation ends
// without its no-reply message, nothing more goes on the line, and a late
// reply is not published.
TEST_F(Closing, AnOperationInProgressUnwindsQuietly)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    sim.SetMisbehaviour(Misbehaviour::Silent);

    // Uncut, the wait for the reply would go on for two seconds.
    std::chrono::steady_clock::time_point closed{};
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!sim.Lines().empty() && !link.Closing) {
            closed = std::chrono::steady_clock::now();
            BeginClosing(link);
        }
    });
    watch.start(5);
    OnReadClicked(face);
    watch.stop();

    EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(1));
    EXPECT_TRUE(link.Closing);
    EXPECT_EQ(DeviceLines(), std::vector<Text>{ReadConfigCommand});
    EXPECT_TRUE(window.Messages.empty());

    // Nothing is sent or published any more.
    window.ReceiveTextEdit.SetContent("kept");
    sim.SetMisbehaviour(Misbehaviour::None);
    OnReadClicked(face);
    ToggleConnection(face);
    EXPECT_EQ(DeviceLines(), std::vector<Text>{ReadConfigCommand});
    EXPECT_EQ(window.ReceiveTextEdit.Content(), "kept");
}

} // namespace
