-- RADIUS database, SQLite.
--
-- Column types are chosen for how the console binds them through ODBC:
--   VARCHAR(n), n <= 255   text read into 255-byte buffers (shown in grids)
--   SMALLINT               16-bit identifiers (ATTID, VendorID, GroupID)
--   INTEGER                other numbers
--   TIMESTAMP / DATE / TIME  log times and accounting dates
-- Every statement is idempotent so the installer can run on an existing
-- database; columns added or widened since are brought in by the installer.

CREATE TABLE IF NOT EXISTS LOGONAME (
    LOGONNAME        VARCHAR(255) NOT NULL PRIMARY KEY,
    NameDescription  VARCHAR(255)
);

CREATE TABLE IF NOT EXISTS VENDOR (
    VendorID    SMALLINT NOT NULL PRIMARY KEY,
    VendorName  VARCHAR(255),
    VendorFormat  VARCHAR(16) NOT NULL DEFAULT '1,1'
);

CREATE TABLE IF NOT EXISTS ATTDB (
    ATTID        SMALLINT NOT NULL PRIMARY KEY,
    ATTEncoding  INTEGER,
    ATTName      VARCHAR(255),
    ATTType      VARCHAR(16),
    ATTVendor    SMALLINT NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS ATTVALUE (
    ATTID         SMALLINT NOT NULL,
    ATTEncoding   INTEGER,
    ATTValues     INTEGER NOT NULL,
    ATTValueName  VARCHAR(255),
    PRIMARY KEY (ATTID, ATTValues)
);

CREATE TABLE IF NOT EXISTS ATTUSEDB (
    LOGONNAME    VARCHAR(255) NOT NULL,
    ATTID        INTEGER NOT NULL,
    ATTValue     VARCHAR(255),
    AttOrder     INTEGER NOT NULL DEFAULT 0,
    ATTRequired  INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (LOGONNAME, ATTID, AttOrder)
);

CREATE TABLE IF NOT EXISTS ATTGRP (
    GroupID    SMALLINT NOT NULL PRIMARY KEY,
    GroupName  VARCHAR(255)
);

CREATE TABLE IF NOT EXISTS ATTGRPDT (
    GroupID      SMALLINT NOT NULL,
    ATTID        INTEGER NOT NULL,
    ATTValue     VARCHAR(255),
    AttOrder     INTEGER NOT NULL DEFAULT 0,
    ATTRequired  INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (GroupID, ATTID, AttOrder)
);

CREATE TABLE IF NOT EXISTS NAS (
    NASIPAddress  VARCHAR(64) NOT NULL PRIMARY KEY,
    NASName       VARCHAR(255),
    Secret        VARCHAR(255),
    NASVendorID   INTEGER NOT NULL DEFAULT 0,
    VendorName    VARCHAR(255)
);

CREATE TABLE IF NOT EXISTS OLDATTDB (
    OldName  VARCHAR(255) NOT NULL PRIMARY KEY,
    NewName  VARCHAR(255)
);

-- Logs written by the authentication service. RequestID is the row id, so it
-- is positive and assigned on insert when the service leaves it out; the
-- console empties a log with "... Where RequestID > 0".
CREATE TABLE IF NOT EXISTS ERRUSE2 (
    RequestID  INTEGER PRIMARY KEY CHECK (RequestID > 0),
    UserName   VARCHAR(255),
    ErrorStr   VARCHAR(255),
    ErrorID    INTEGER,
    RTime      TIMESTAMP,
    UDPPort    INTEGER,
    IPAddress  VARCHAR(64)
);

CREATE TABLE IF NOT EXISTS REQLOG (
    RequestID  INTEGER PRIMARY KEY CHECK (RequestID > 0),
    UserName   VARCHAR(255),
    RTime      TIMESTAMP,
    Port       INTEGER,
    IPAddr     VARCHAR(64)
);

CREATE TABLE IF NOT EXISTS ACCLOG (
    RequestID  INTEGER PRIMARY KEY CHECK (RequestID > 0),
    UserName   VARCHAR(255),
    AType      VARCHAR(64),
    TimeSent   TIMESTAMP,
    IPAddress  VARCHAR(64)
);

CREATE TABLE IF NOT EXISTS CHALLOG2 (
    RequestID  INTEGER PRIMARY KEY CHECK (RequestID > 0),
    UserName   VARCHAR(255),
    Challenge  VARCHAR(255),
    TimeSent   TIMESTAMP,
    IPAddress  VARCHAR(64)
);

-- Accounting, written by the accounting service. A NAS may repeat a session
-- id, so neither table has a key that could make the service's insert fail.
CREATE TABLE IF NOT EXISTS SSTIME (
    LogonName         VARCHAR(255),
    SessionID         VARCHAR(255),
    SessionDate       DATE,
    SessionStartTime  TIME,
    SessionTime       INTEGER
);

CREATE TABLE IF NOT EXISTS ACLOSEDB (
    LOGONNAME  VARCHAR(255),
    SessionID  VARCHAR(255),
    ATTCount   INTEGER,
    ATTID      INTEGER,
    ATTValue   VARCHAR(255)
);

-- Sessions started and not yet stopped, kept by the accounting services and
-- read by the authentication services (a second login while one is open).
-- One row per NAS and Acct-Session-Id; StartedAt is seconds since 1970 (UTC).
CREATE TABLE IF NOT EXISTS ACCTOPEN (
    NASIPAddress  VARCHAR(64) NOT NULL,
    SessionID     VARCHAR(255) NOT NULL,
    LogonName     VARCHAR(255),
    StartedAt     INTEGER NOT NULL,
    PRIMARY KEY (NASIPAddress, SessionID)
);

CREATE INDEX IF NOT EXISTS ATTUSEDB_ATTID ON ATTUSEDB (ATTID);
CREATE INDEX IF NOT EXISTS ATTGRPDT_ATTID ON ATTGRPDT (ATTID);
CREATE INDEX IF NOT EXISTS ATTVALUE_NAME ON ATTVALUE (ATTValueName);
CREATE INDEX IF NOT EXISTS ERRUSE2_RTIME ON ERRUSE2 (RTime);
CREATE INDEX IF NOT EXISTS REQLOG_RTIME ON REQLOG (RTime);
CREATE INDEX IF NOT EXISTS ACCLOG_TIMESENT ON ACCLOG (TimeSent);
CREATE INDEX IF NOT EXISTS CHALLOG2_TIMESENT ON CHALLOG2 (TimeSent);
CREATE INDEX IF NOT EXISTS SSTIME_LOGON_DATE ON SSTIME (LogonName, SessionDate);
CREATE INDEX IF NOT EXISTS ACLOSEDB_SESSION ON ACLOSEDB (LOGONNAME, SessionID);
CREATE INDEX IF NOT EXISTS ACCTOPEN_LOGON ON ACCTOPEN (LogonName);
