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
-- may act as it). Ends every session of pvn in this database whose transaction is older than
-- p_max_seconds (default: the setting transaction_max_seconds, 30): a client can lift its own
-- statement and idle timeouts, never this bound, so no held or drip-fed transaction bars other
-- users' calls or holds a pooler's server connection for longer. Then puts the login's role
-- settings back as the schema gave them (zv_login_settings) when pvn changed them for itself or
-- for a database. Answers the sessions ended. Run by the owner's scheduled job
-- (zv_watch_login_minute); needs the right to end other sessions (a superuser, or a member of
-- pg_signal_backend) and to alter the role pvn.
CREATE FUNCTION public.zv_watch_login(p_max_seconds integer DEFAULT NULL) RETURNS integer
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  bound integer := greatest(coalesce(p_max_seconds, public.zv_setting_value('transaction_max_seconds', 30)), 0);
  kept text[] := coalesce((SELECT s.设置 FROM public.zv_login_settings s LIMIT 1), '{}');
  ended integer;
  d record;
  setting text;
BEGIN
  PERFORM pg_stat_clear_snapshot();
  SELECT count(*) FILTER (WHERE pg_terminate_backend(a.pid)) INTO ended
  FROM pg_stat_activity a
  WHERE a.usename = 'pvn' AND a.datname = current_database() AND a.pid <> pg_backend_pid()
    AND a.xact_start <= clock_timestamp() - make_interval(secs => bound);
  -- Settings for one database go as a whole; those for all are written again only when they
  -- differ (so that the owner's schema loads, which write the same row, are rarely met).
  FOR d IN SELECT db.datname FROM pg_db_role_setting s JOIN pg_database db ON db.oid = s.setdatabase
           WHERE s.setrole = 'pvn'::regrole LOOP
    EXECUTE format('ALTER ROLE pvn IN DATABASE %I RESET ALL', d.datname);
  END LOOP;
  IF coalesce((SELECT s.setconfig FROM pg_db_role_setting s WHERE s.setrole = 'pvn'::regrole AND s.setdatabase = 0),
              '{}') IS DISTINCT FROM kept THEN
    ALTER ROLE pvn RESET ALL;
    FOREACH setting IN ARRAY kept LOOP
      EXECUTE format('ALTER ROLE pvn SET %I = %L', split_part(setting, '=', 1), substr(setting, strpos(setting, '=') + 1));
    END LOOP;
  END IF;
  RETURN ended;
END
$$;
REVOKE ALL ON FUNCTION public.zv_watch_login(integer) FROM PUBLIC;

-- The owner's scheduled job (pg_cron, every minute: see scripts/pg and the README): the watchdog
-- every 10 seconds for the minute, each pass committed on its own (hence no SET clause: a
-- procedure with one may not commit; every name is qualified instead).
CREATE PROCEDURE public.zv_watch_login_minute()
LANGUAGE plpgsql AS $$
BEGIN
  FOR i IN 1..6 LOOP
    PERFORM public.zv_watch_login();
    COMMIT;
    EXIT WHEN i = 6;
    PERFORM pg_catalog.pg_sleep(10);
    COMMIT;
  END LOOP;
END
$$;
REVOKE ALL ON PROCEDURE public.zv_watch_login_minute() FROM PUBLIC;
