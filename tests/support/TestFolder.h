#pragma once
// Runs a test inside a fresh empty working folder, since the program keeps its files there.
#include <QString>
#include <memory>

class QTemporaryDir;

namespace corvane::test {

class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    QString path() const;
    // Whole contents of a file of the folder, as bytes.
    QByteArray read(const QString& name) const;
    void write(const QString& name, const QByteArray& bytes) const;
    bool exists(const QString& name) const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previous;
};

} // namespace corvane::test
