-- What the server's operator does as the database owner (psql on the server); the program's
-- login pvn may not call any of it.

-- Creates an account, or sets the password and level of an existing one: the password is kept
-- only as its bcrypt hash, and the account's open sessions end when it changes. The id is
-- trimmed and must be 3 to 8 characters, the password 5 to 20, the level 0 to 9 (an
-- administrator is also an id in zv_admin). Answers 1 for a new account, 0 for a changed one.
CREATE FUNCTION public.zv_create_account(p_id text, p_password text, p_level integer DEFAULT 3) RETURNS integer
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  id text := btrim(coalesce(p_id, ''));
  hash text;
BEGIN
  IF length(id) NOT BETWEEN 3 AND 8 THEN
    RAISE EXCEPTION '用户号必须是3-8位字符。' USING ERRCODE = '22023';
  END IF;
  IF length(coalesce(p_password, '')) NOT BETWEEN 5 AND 20 THEN
    RAISE EXCEPTION '密码必须是5-20位字符。' USING ERRCODE = '22023';
  END IF;
  IF p_level IS NULL OR p_level NOT BETWEEN 0 AND 9 THEN
    RAISE EXCEPTION '信誉度只能是0到9。' USING ERRCODE = '22023';
  END IF;
  hash := public.zv_hash_password(p_password);
  UPDATE public.用户表 SET 密码 = hash, 信誉度 = p_level, 修改日期 = clock_timestamp()::timestamp(0)
  WHERE 用户号 = id::citext;
  IF FOUND THEN
    DELETE FROM public.zv_session WHERE 用户号 = id::citext;
    RETURN 0;
  END IF;
  INSERT INTO public.用户表 (用户号, 密码, 信誉度, 虚拟金, 积分数, 资金数, 排序, 上传数, 下载数, 加入日期, 登录日期, 修改日期)
  VALUES (id, hash, p_level, 0, 0, 0, 0, 0, 0, clock_timestamp()::timestamp(0), '2010-01-01', clock_timestamp()::timestamp(0));
  RETURN 1;
END
$$;
REVOKE ALL ON FUNCTION public.zv_create_account(text, text, integer) FROM PUBLIC;

-- The owner's watchdog over the shared login, which every copy of the program holds (so anyone
-- may act as it). A pass (zv_watch_login_pass, run every 10 seconds by the owner's scheduled job
-- zv_watch_login_minute) first ends every session of pvn in this database whose transaction is
-- older than the bound (default: the setting transaction_max_seconds, 30), in a transaction of its
-- own that waits on no lock: a client can lift its own statement and idle timeouts, never this
-- bound, so no held or drip-fed transaction bars other users' calls or holds a pooler's server
-- connection for longer. Then it puts the login's role settings back as the schema gave them
-- (zv_login_settings) when pvn changed them for itself or for this database: each step waits at most
-- a second for a lock, and the sessions of pvn that hold the settings' rows are ended and the step
-- tried again, so that nothing pvn holds stalls the job. A session of pvn in this database that
-- started since the settings were last found as given may run with the changed defaults (a
-- pooler's server connection keeps them for its lifetime): those are ended once the settings are
-- back. Each pass leaves its time, the sessions it ended and the last time the settings were found
-- as given in zv_watch_beat, which the owner reads to see that the watchdog runs. Needs the right
-- to end other sessions (a superuser, or a member of pg_signal_backend) and to alter the role pvn.

-- The watchdog's heartbeat: one row, the owner's alone. 上次: the end of the last pass (NULL
-- before the first); 结束数: the sessions of pvn that pass ended; 设置正常: the last time the
-- login's role settings were found (or put back) as the schema gave them.
CREATE TABLE public.zv_watch_beat (
  一行 boolean PRIMARY KEY DEFAULT true CHECK (一行),
  上次 timestamptz,
  结束数 integer NOT NULL DEFAULT 0,
  设置正常 timestamptz NOT NULL DEFAULT clock_timestamp()
);
INSERT INTO public.zv_watch_beat DEFAULT VALUES;
REVOKE ALL ON TABLE public.zv_watch_beat FROM PUBLIC;

-- The termination pass: ends every session of pvn in this database whose transaction is older
-- than p_max_seconds (default: the setting transaction_max_seconds, 30). Answers the sessions
-- ended. Takes no lock that a session of pvn can hold.
CREATE FUNCTION public.zv_watch_login(p_max_seconds integer DEFAULT NULL) RETURNS integer
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  bound integer := greatest(coalesce(p_max_seconds, public.zv_setting_value('transaction_max_seconds', 30)), 0);
  ended integer;
BEGIN
  PERFORM pg_stat_clear_snapshot();
  SELECT count(*) FILTER (WHERE pg_terminate_backend(a.pid)) INTO ended
  FROM pg_stat_activity a
  WHERE a.usename = 'pvn' AND a.datname = current_database() AND a.pid <> pg_backend_pid()
    AND a.xact_start <= clock_timestamp() - make_interval(secs => bound);
  RETURN ended;
END
$$;
REVOKE ALL ON FUNCTION public.zv_watch_login(integer) FROM PUBLIC;

-- One step on the role pvn (an ALTER ROLE), waiting at most a second for its lock: when it waits
-- longer, or meets a row that another transaction changed meanwhile, the sessions of pvn that are
-- changing role settings (those holding more than a read lock on their table, in any database)
-- are ended, each waited for up to 5 seconds, and the step is tried again, five times at most.
-- Answers the sessions ended, or -1 when the step could not be made (the next pass tries again).
CREATE FUNCTION public.zv_watch_role_step(p_step text) RETURNS integer
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, public, pg_temp SET lock_timeout = '1s' AS $$
DECLARE
  ended integer := 0;
BEGIN
  FOR attempt IN 1..5 LOOP
    BEGIN
      EXECUTE p_step;
      RETURN ended;
    EXCEPTION WHEN lock_not_available OR internal_error THEN
      -- (internal_error: "tuple concurrently updated", a change committed while the step waited.)
      PERFORM pg_stat_clear_snapshot();
      ended := ended + (SELECT count(*) FILTER (WHERE pg_terminate_backend(a.pid, 5000))
                        FROM pg_stat_activity a
                        WHERE a.usename = 'pvn' AND a.pid <> pg_backend_pid()
                          AND a.pid IN (SELECT l.pid FROM pg_locks l
                                        WHERE l.locktype = 'relation' AND l.database = 0
                                          AND l.relation = 'pg_catalog.pg_db_role_setting'::regclass
                                          AND l.mode <> 'AccessShareLock'))::integer;
    END;
  END LOOP;
  RETURN -1;
END
$$;
REVOKE ALL ON FUNCTION public.zv_watch_role_step(text) FROM PUBLIC;

-- Puts the login's role settings back as the schema gave them: those for this database (the one
-- the program's connections reach) go as a whole; those for all are written again only when they differ (so that the owner's schema loads,
-- which write the same row, are rarely met). Answers in 不同 whether any differed, in 结束数 the
-- sessions of pvn ended because they held a step up, and in 恢复 whether the settings are as
-- given now (false: a step could not be made, the next pass tries again; the heartbeat's 设置正常
-- then stays behind).
CREATE FUNCTION public.zv_watch_role(OUT 不同 boolean, OUT 结束数 integer, OUT 恢复 boolean)
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  kept text[] := coalesce((SELECT s.设置 FROM public.zv_login_settings s LIMIT 1), '{}');
  setting text;
  steps text[] := '{}';
  step text;
  n integer;
BEGIN
  IF EXISTS (SELECT FROM pg_db_role_setting s JOIN pg_database db ON db.oid = s.setdatabase
             WHERE s.setrole = 'pvn'::regrole AND db.datname = current_database()) THEN
    steps := steps || format('ALTER ROLE pvn IN DATABASE %I RESET ALL', current_database());
  END IF;
  IF coalesce((SELECT s.setconfig FROM pg_db_role_setting s WHERE s.setrole = 'pvn'::regrole AND s.setdatabase = 0),
              '{}') IS DISTINCT FROM kept THEN
    steps := steps || 'ALTER ROLE pvn RESET ALL'::text;
    FOREACH setting IN ARRAY kept LOOP
      steps := steps || format('ALTER ROLE pvn SET %I = %L', split_part(setting, '=', 1),
                               substr(setting, strpos(setting, '=') + 1));
    END LOOP;
  END IF;
  不同 := cardinality(steps) > 0;
  结束数 := 0;
  恢复 := true;
  FOREACH step IN ARRAY steps LOOP
    n := public.zv_watch_role_step(step);
    IF n < 0 THEN
      恢复 := false;
      RETURN;
    END IF;
    结束数 := 结束数 + n;
  END LOOP;
EXCEPTION WHEN OTHERS THEN
  -- Whatever else fails here (a right taken from the owner) leaves the termination passes running:
  -- the settings count as not put back, and the server's log says why.
  RAISE WARNING 'zv_watch_role: % (%)', SQLERRM, SQLSTATE;
  不同 := true;
  恢复 := false;
END
$$;
REVOKE ALL ON FUNCTION public.zv_watch_role() FROM PUBLIC;

-- Ends every session of pvn in this database that started at p_since or later (less a minute: a
-- session reads the role's settings once its login is through, some time after it started), so
-- that none keeps defaults the role had meanwhile. Answers the sessions ended.
CREATE FUNCTION public.zv_watch_login_started_since(p_since timestamptz) RETURNS integer
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  PERFORM pg_stat_clear_snapshot();
  -- Each waited for (a second at most) until it is gone, so that a pooler has seen its server
  -- connections close before the pass ends.
  RETURN (SELECT count(*) FILTER (WHERE pg_terminate_backend(a.pid, 1000))
          FROM pg_stat_activity a
          WHERE a.usename = 'pvn' AND a.datname = current_database() AND a.pid <> pg_backend_pid()
            AND a.backend_start >= p_since - interval '1 minute')::integer;
END
$$;
REVOKE ALL ON FUNCTION public.zv_watch_login_started_since(timestamptz) FROM PUBLIC;

-- One pass of the watchdog, each of its parts committed on its own: the termination pass first,
-- then the role's settings, then (once they are back and committed, so that a new connection
-- takes them) the end of every session of pvn in this database that started since they were last
-- found as given, then the heartbeat. No SET clause: a procedure with one may not commit (every
-- name is qualified instead).
CREATE PROCEDURE public.zv_watch_login_pass(p_max_seconds integer DEFAULT NULL)
LANGUAGE plpgsql AS $$
DECLARE
  ended integer;
  good timestamptz;
  checked timestamptz;
  role record;
BEGIN
  ended := public.zv_watch_login(p_max_seconds);
  COMMIT;
  SELECT b.设置正常 INTO good FROM public.zv_watch_beat b;
  checked := pg_catalog.clock_timestamp();
  role := public.zv_watch_role();
  COMMIT;
  ended := ended + role.结束数;
  IF role.不同 AND role.恢复 THEN
    checked := pg_catalog.clock_timestamp();
    ended := ended + public.zv_watch_login_started_since(good);
  END IF;
  UPDATE public.zv_watch_beat SET 上次 = pg_catalog.clock_timestamp(), 结束数 = ended,
    设置正常 = CASE WHEN role.恢复 THEN checked ELSE 设置正常 END;
  COMMIT;
END
$$;
REVOKE ALL ON PROCEDURE public.zv_watch_login_pass(integer) FROM PUBLIC;

-- The owner's scheduled job (pg_cron, every minute: see scripts/pg and the README): a pass of the
-- watchdog every 10 seconds for the minute.
CREATE PROCEDURE public.zv_watch_login_minute()
LANGUAGE plpgsql AS $$
BEGIN
  FOR i IN 1..6 LOOP
    CALL public.zv_watch_login_pass();
    EXIT WHEN i = 6;
    PERFORM pg_catalog.pg_sleep(10);
    COMMIT;
  END LOOP;
END
$$;
REVOKE ALL ON PROCEDURE public.zv_watch_login_minute() FROM PUBLIC;
