#include "ReplyFuzzBody.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// The fuzz corpus and every input the fuzzer once failed on, through the same
// checks, in every build.
TEST(FuzzReplay, CorpusAndFormerFindingsAgreeWithTheModels)
{
    int inputs = 0;
    for (const QString &folder : QString(FUZZ_INPUT_FOLDERS).split(':')) {
        for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files)) {
            QFile input(file.filePath());
            ASSERT_TRUE(input.open(QIODevice::ReadOnly));
            const QByteArray bytes = input.readAll();
            ++inputs;
            std::string why;
            EXPECT_TRUE(FeedReplyBytes(Text(bytes.constData(), size_t(bytes.size())), &why))
                << file.filePath().toStdString() << ": " << why;
        }
    }
    EXPECT_GT(inputs, 0) << "no inputs found in " << FUZZ_INPUT_FOLDERS;
}
