// QvWrapLayout: items at their natural sizes on one line while they fit, further lines when the
// width runs out, each line's items centred on it, hidden items taking no room.
#include "views/components/qv_wrap_layout.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace qv {
namespace {

class Box final : public QWidget {
 public:
  Box(QSize size, QWidget* parent) : QWidget(parent), m_size(size) {}
  QSize sizeHint() const override { return m_size; }

 private:
  QSize m_size;
};

class QvWrapLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    layout = new QvWrapLayout(4, &host);
    for (const QSize size : {QSize(40, 20), QSize(60, 30), QSize(50, 10)}) {
      auto* box = new Box(size, &host);
      layout->addWidget(box);
      boxes.push_back(box);
    }
  }

  void lay(int width) {
    host.resize(width, layout->heightForWidth(width));
    layout->setGeometry(host.rect());
  }

  QWidget host;
  QvWrapLayout* layout = nullptr;
  std::vector<QWidget*> boxes;
};

TEST_F(QvWrapLayoutTest, keepsOneCentredLineWhileItFits) {
  EXPECT_EQ(layout->sizeHint(), QSize(40 + 4 + 60 + 4 + 50, 30));
  lay(200);
  EXPECT_EQ(layout->heightForWidth(200), 30);
  EXPECT_EQ(boxes[0]->geometry(), QRect(0, 5, 40, 20));
  EXPECT_EQ(boxes[1]->geometry(), QRect(44, 0, 60, 30));
  EXPECT_EQ(boxes[2]->geometry(), QRect(108, 10, 50, 10));
}

TEST_F(QvWrapLayoutTest, startsANewLineWhenTheWidthRunsOut) {
  lay(110);
  EXPECT_EQ(layout->heightForWidth(110), 30 + 4 + 10);
  EXPECT_EQ(boxes[1]->geometry(), QRect(44, 0, 60, 30));
  EXPECT_EQ(boxes[2]->geometry(), QRect(0, 34, 50, 10));
}

TEST_F(QvWrapLayoutTest, hiddenItemsTakeNoRoom) {
  host.show();
  boxes[1]->hide();
  lay(200);
  EXPECT_EQ(layout->heightForWidth(200), 20);
  EXPECT_EQ(boxes[2]->geometry(), QRect(44, 5, 50, 10));
}

}  // namespace
}  // namespace qv
