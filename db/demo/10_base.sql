INSERT INTO _sysinfo (sysname) VALUES ('Velmar物业收费');
