// A short WAV file for the audio tests: a quarter of a second of silence as 8 kHz, 16-bit mono
// PCM.
#pragma once

#include <QDataStream>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace qv::test {

// Writes the silence to `path` (a file of the test's own temporary folder); returns `path`.
inline QString writeSilentWav(const QString& path) {
  const quint32 samples = 2000;
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  QDataStream out(&file);
  out.setByteOrder(QDataStream::LittleEndian);
  out.writeRawData("RIFF", 4);
  out << quint32(36 + samples * 2);
  out.writeRawData("WAVEfmt ", 8);
  out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
  out.writeRawData("data", 4);
  out << quint32(samples * 2);
  for (quint32 i = 0; i < samples; ++i) out << qint16(0);
  return path;
}

}  // namespace qv::test
