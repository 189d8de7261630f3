/*
 * Makes a temporary folder the working folder while the object lives, then goes back to the
 * previous one. The working folder belongs to the whole process, so two such objects must end in
 * the reverse order of their making.
 */
#include "TestFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvane::test {

TestFolder::TestFolder() : m_dir(std::make_unique<QTemporaryDir>()), m_previous(QDir::currentPath())
{
    if (!m_dir->isValid() || !QDir::setCurrent(m_dir->path()))
        ADD_FAILURE() << "cannot enter a temporary folder";
}

// Leaves before m_dir, destroyed after this body, deletes the folder: some systems refuse to
// delete a current folder.
TestFolder::~TestFolder() { QDir::setCurrent(m_previous); }

QString TestFolder::path() const { return m_dir->path(); }

QByteArray TestFolder::read(const QString& name) const
{
    QFile f(m_dir->filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void TestFolder::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(m_dir->filePath(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << name.toStdString();
}

bool TestFolder::exists(const QString& name) const { return QFile::exists(m_dir->filePath(name)); }

} // namespace corvane::test
