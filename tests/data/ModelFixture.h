/*
 * Gives the model tests a fresh active project each, and a log target that records messages for as
 * long as it exists.
 */
#pragma once

#include "data/Project.h"
#include "data/ProjectRegistry.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <memory>
#include <string>
#include <vector>

/// A registered, active project for each test, removed afterwards.
class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        // Creating a project does not activate it, so this takes its own step.
        Project::setActiveProject(project);
    }
    void TearDown() override {
        ProjectRegistry::remove(project);
        project.reset();
    }

    std::shared_ptr<Project> project;
};

/// Collects the toolkit log messages written while it lives.
class LogCapture : public wxLog {
public:
    LogCapture() { previous_ = wxLog::SetActiveTarget(this); }
    ~LogCapture() override { wxLog::SetActiveTarget(previous_); }

    std::vector<std::string> lines;

protected:
    // Records the text only; the message is not passed on to the previous target.
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override {
        lines.push_back(msg.utf8_string());
    }

private:
    wxLog* previous_ = nullptr;
};
